#pragma once

#include "testing/http/LoggedRequest.hpp"
#include "testing/http/detail/StallGate.hpp"
#include "testing/http/detail/TcpListener.hpp"

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class SSLServer;
}

namespace orv::testing::http {

// One answer of the loopback server, with the faults a test may ask for.
struct LoopbackReply {
    int status = 200;
    // "Content-Type" among them sets the body's type (else application/octet-stream).
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Sends the body chunked, without a Content-Length.
    bool chunked = false;
    // Announces this Content-Length (above the body's size), sends the body and closes the connection.
    std::optional<std::size_t> declaredLength;
    // Closes the connection after this many body bytes.
    std::optional<std::size_t> cutAfter;
    // Sends this many body bytes, then waits until release() (or the server's end) before the rest.
    std::optional<std::size_t> stallAfter;
    // Sends the body this many bytes at a time, each piece counted (dripped()) before it goes out.
    std::optional<std::size_t> dripBytes;
};

// An HTTPS server on 127.0.0.1 (cpp-httplib) with a certificate made at test time, answering GETs by path from
// replies the test sets (404 for any other path) and keeping a log of every request. Beside it runs a plain-HTTP
// listener that answers nothing and only counts the connections it gets: a client that must never speak plain
// HTTP is pointed at it. Thread affinity: made and destroyed on the test's thread; the other calls from any thread.
class LoopbackHttpsServer {
  public:
    using Handler = std::function<LoopbackReply(const LoggedRequest&)>;

    explicit LoopbackHttpsServer(ServerCertificate certificate = ServerCertificate::TRUSTED);
    ~LoopbackHttpsServer();
    LoopbackHttpsServer(const LoopbackHttpsServer&) = delete;
    LoopbackHttpsServer& operator=(const LoopbackHttpsServer&) = delete;

    // The PEM of the authority that signed the trusted certificates, for the client's trust option.
    static const std::string& authorityPem();

    void reply(const std::string& path, LoopbackReply reply);
    void handle(const std::string& path, Handler handler);
    // A 302 to `location`.
    void redirect(const std::string& path, const std::string& location);

    // "https://127.0.0.1:<port><path>".
    std::string url(std::string_view path) const;
    // "http://127.0.0.1:<plain port><path>".
    std::string plainUrl(std::string_view path) const;
    // Connections the plain listener has accepted.
    int plainConnections() const { return plain_->connections(); }

    std::vector<LoggedRequest> requests() const;
    // Ends every stall, now and later.
    void release() { stall_.release(); }
    // The pieces of dripping replies sent so far (counted before each goes out).
    std::size_t dripped() const { return dripped_.load(); }

  private:
    // Replies are shared, not copied, with the content providers that send them (a body may be large).
    using Answerer = std::function<std::shared_ptr<const LoopbackReply>(const LoggedRequest&)>;

    std::shared_ptr<const LoopbackReply> answer(const LoggedRequest& request);

    std::unique_ptr<httplib::SSLServer> server_;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<std::size_t> dripped_{0};
    detail::StallGate stall_;
    mutable std::mutex mutex_;
    std::map<std::string, Answerer> answerers_;  // guarded by mutex_
    std::vector<LoggedRequest> requests_;        // guarded by mutex_
    std::unique_ptr<detail::TcpListener> plain_;
};

}  // namespace orv::testing::http
