#include "host/CrashReporting.hpp"

namespace orv::host {

void CrashReporting::collect(bool enabled) {
    if (!client_)
        return;
    client_->setCrashCollectionEnabled(enabled);
    if (!enabled)
        client_->deleteUnsentReports();
    client_->setAnalyticsCollectionEnabled(enabled);
}

void CrashReporting::record(const std::string& text) {
    if (!client_ || !client_->crashCollectionEnabled())
        return;
    client_->log(text);
    client_->recordError(ERROR_DOMAIN, 1, text);
}

}  // namespace orv::host
