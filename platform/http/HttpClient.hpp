#pragma once

#include "platform/http/HttpRequest.hpp"
#include "platform/http/HttpResponse.hpp"

#include <cstdint>
#include <functional>
#include <span>
#include <stop_token>

namespace orv::platform::http {

// The one HTTP client of the program. Blocking: call it on the IO pool. Every status code comes back as an
// answer; a transfer that fails throws HttpError; a stop ends the transfer at once with
// concurrent::CancelledError. Whatever a callback throws ends the transfer and comes back as that very exception.
// Thread affinity: any thread; one object serves many transfers at once.
class HttpClient {
  public:
    // Called once with the last answer's status and headers, before any body piece.
    using OnHead = std::function<void(const HttpHead&)>;
    // Called with the body in order, in pieces of 1 to MAX_PIECE_BYTES bytes, valid only during the call.
    using OnBody = std::function<void(std::span<const std::uint8_t>)>;

    static constexpr std::size_t MAX_PIECE_BYTES = 64 * 1024;

    virtual ~HttpClient() = default;

    // The whole answer, its body up to request.maxBodyBytes.
    virtual HttpResponse get(const HttpRequest& request, std::stop_token stop) = 0;

    // The answer as it arrives; returns once the body is whole.
    virtual void stream(const HttpRequest& request, const OnHead& onHead, const OnBody& onBody,
                        std::stop_token stop) = 0;
};

}  // namespace orv::platform::http
