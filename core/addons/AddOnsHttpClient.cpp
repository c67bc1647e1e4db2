/*
 * Creates the downloader's HTTP client; the one timeout overwrites both limits in the caller's
 * options before they are moved into the client.
 */
#include "core/addons/AddOnsHttpClient.hpp"

namespace orv::core::addons {

std::shared_ptr<platform::http::HttpClient> addOnsHttpClient(std::int64_t timeoutMs,
                                                             platform::http::CurlHttpClientOptions options) {
    options.connectTimeoutMs = timeoutMs;
    options.inactivityTimeoutMs = timeoutMs;
    return std::make_shared<platform::http::CurlHttpClient>(std::move(options));
}

}  // namespace orv::core::addons
