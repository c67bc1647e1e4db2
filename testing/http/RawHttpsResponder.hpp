#pragma once

#include "testing/http/LoggedRequest.hpp"
#include "testing/http/detail/StallGate.hpp"
#include "testing/http/detail/TcpListener.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// OpenSSL's SSL_CTX.
struct ssl_ctx_st;

namespace orv::testing::http {

// What the raw responder writes back to one request: exactly these bytes, then it closes the connection.
struct RawReply {
    std::string bytes;
    // Writes only this many bytes, then waits until release() (or the responder's end) before the rest.
    std::optional<std::size_t> stallAfter;
};

// An answer as the bytes of an HTTP/1.1 reply: the status line, the headers as given, "Content-Length" with the
// body's size unless the headers name one, "Connection: close", then the body.
std::string rawAnswer(int status, const std::vector<std::pair<std::string, std::string>>& headers,
                      std::string_view body);

// An HTTPS server on 127.0.0.1 that answers with whatever bytes the test gives, for the answers a real HTTP
// server would not send (a 206 without or with a wrong Content-Range, a 200 that ignores a Range). One request
// per connection, one connection at a time. Thread affinity: made and destroyed on the test's thread; the other
// calls from any thread.
class RawHttpsResponder {
  public:
    using Handler = std::function<RawReply(const LoggedRequest&)>;

    explicit RawHttpsResponder(Handler handler, ServerCertificate certificate = ServerCertificate::TRUSTED);
    ~RawHttpsResponder();

    // "https://127.0.0.1:<port><path>".
    std::string url(std::string_view path) const;
    std::vector<LoggedRequest> requests() const;
    // Ends a stall.
    void release();

  private:
    void answer(int socket);

    Handler handler_;
    std::unique_ptr<::ssl_ctx_st, void (*)(::ssl_ctx_st*)> context_;
    detail::StallGate stall_;
    mutable std::mutex mutex_;
    std::vector<LoggedRequest> requests_;  // guarded by mutex_
    std::unique_ptr<detail::TcpListener> listener_;
};

}  // namespace orv::testing::http
