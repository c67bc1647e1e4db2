#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orv::platform::http {

// The status and headers of the last answer of a redirect chain.
struct HttpHead {
    int status = 0;
    // Name and value as received (value trimmed), in order; a name may come more than once.
    std::vector<std::pair<std::string, std::string>> headers;

    // The first value of the header with this name (ASCII letter case ignored), or none.
    std::optional<std::string> header(std::string_view name) const;

    bool operator==(const HttpHead&) const = default;
};

// A whole answer.
struct HttpResponse {
    HttpHead head;
    std::vector<std::uint8_t> body;

    bool operator==(const HttpResponse&) const = default;
};

}  // namespace orv::platform::http
