#pragma once

#include <memory>
#include <string>

namespace orv::host {

// A hosted crash-report and analytics service's client, as the host uses it.
class CrashReportClient {
  public:
    virtual ~CrashReportClient() = default;
    virtual bool crashCollectionEnabled() const = 0;
    virtual void setCrashCollectionEnabled(bool enabled) = 0;
    virtual void setAnalyticsCollectionEnabled(bool enabled) = 0;
    virtual void deleteUnsentReports() = 0;
    virtual void log(const std::string& line) = 0;
    // A non-fatal error: domain, code and description.
    virtual void recordError(const std::string& domain, int code, const std::string& description) = 0;
};

// The host's side of the user's consent and of recorded errors. No hosted client is part of this build, so the
// program runs without one and both calls do nothing; with a client they follow the consent.
// Thread affinity: collect on the main thread; record on the thread that met the failure.
class CrashReporting {
  public:
    static constexpr const char* ERROR_DOMAIN = "com.morvane.orveltide";

    explicit CrashReporting(std::shared_ptr<CrashReportClient> client = nullptr) : client_(std::move(client)) {}

    // Switches crash reports and analytics together; switching off also deletes the reports not sent yet.
    void collect(bool enabled);
    // Logs the text and records it as a non-fatal error, only while crash collection is on.
    void record(const std::string& text);

  private:
    std::shared_ptr<CrashReportClient> client_;
};

}  // namespace orv::host
