#pragma once

#include <optional>
#include <ostream>
#include <string>

namespace orv::testing::http {

// One request a loopback server received.
struct LoggedRequest {
    std::string method;
    // The path with its query, as sent.
    std::string path;
    // The value of the Range header, when there was one.
    std::optional<std::string> range;

    bool operator==(const LoggedRequest&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const LoggedRequest& request) {
    return out << request.method << ' ' << request.path << " Range=" << request.range.value_or("none");
}

// Which certificate a loopback server shows (see TestCertificates).
enum class ServerCertificate { TRUSTED, OTHER_NAME, EXPIRED, SELF_SIGNED };

}  // namespace orv::testing::http
