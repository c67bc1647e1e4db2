#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orv::platform::http {

// One GET. No header is sent beyond these and the client's own minimum (Host, Accept); in particular no
// Accept-Encoding, so a range counts the bytes of the file as they travel.
struct HttpRequest {
    std::string url;
    // Extra request headers, name and value, in this order.
    std::vector<std::pair<std::string, std::string>> headers;
    // Sends "Range: bytes=<rangeFrom>-" when given.
    std::optional<std::int64_t> rangeFrom;
    // Most body bytes taken: a Content-Length above it fails before a byte is kept, a body without one fails once
    // it passes it (HttpErrorKind::TOO_LARGE).
    std::uint64_t maxBodyBytes = std::numeric_limits<std::uint64_t>::max();

    bool operator==(const HttpRequest&) const = default;
};

}  // namespace orv::platform::http
