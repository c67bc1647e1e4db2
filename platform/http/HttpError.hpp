#pragma once

#include <array>
#include <cstddef>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace orv::platform::http {

// Why a transfer gave no (whole) answer.
enum class HttpErrorKind {
    CONNECT,          // no connection: the host is unknown, the port closed, the network down
    TLS,              // the secure connection failed: an untrusted, expired or wrong-name certificate, an old TLS
    TIMEOUT,          // the connect timeout or the inactivity timeout ran out
    REFUSED_ADDRESS,  // an address (or a redirect) that is not https, is malformed, or one redirect too many
    TOO_LARGE,        // the body is larger than the request allows
    BROKEN_OFF,       // the answer ended before it was whole, or was no HTTP answer
};

inline constexpr std::array<std::string_view, 6> HTTP_ERROR_KIND_NAMES{
    "CONNECT", "TLS", "TIMEOUT", "REFUSED_ADDRESS", "TOO_LARGE", "BROKEN_OFF",
};

constexpr std::string_view nameOf(HttpErrorKind kind) {
    return HTTP_ERROR_KIND_NAMES[static_cast<std::size_t>(kind)];
}

inline std::ostream& operator<<(std::ostream& out, HttpErrorKind kind) {
    return out << nameOf(kind);
}

// A transfer that failed. Every status code is an answer, never an HttpError.
class HttpError : public std::runtime_error {
  public:
    HttpError(HttpErrorKind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}

    HttpErrorKind kind() const { return kind_; }

  private:
    HttpErrorKind kind_;
};

}  // namespace orv::platform::http
