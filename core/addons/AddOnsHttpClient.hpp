#pragma once

#include "platform/http/CurlHttpClient.hpp"

#include <cstdint>
#include <memory>

namespace orv::core::addons {

// The client of the add-on downloader: `timeoutMs` both for the connection and for the wait between bytes, no limit
// on a whole transfer; the rest of `options` as given (the tests add the authority they trust). The app uses
// 30,000 ms.
std::shared_ptr<platform::http::HttpClient> addOnsHttpClient(std::int64_t timeoutMs,
                                                             platform::http::CurlHttpClientOptions options = {});

}  // namespace orv::core::addons
