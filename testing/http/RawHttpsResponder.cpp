#include "testing/http/RawHttpsResponder.hpp"

#include "testing/http/detail/TlsContext.hpp"

#include <openssl/ssl.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <stdexcept>

namespace orv::testing::http {

namespace {

// Longest request head read, in bytes.
constexpr std::size_t MAX_HEAD_BYTES = 64 * 1024;

bool sameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

bool hasHeader(const std::vector<std::pair<std::string, std::string>>& headers, std::string_view wanted) {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& header) { return sameName(header.first, wanted); });
}

// The request line and the Range header of a request head.
LoggedRequest parseHead(std::string_view head) {
    LoggedRequest request;
    const auto lineEnd = head.find("\r\n");
    const std::string_view line = head.substr(0, lineEnd);
    const auto space = line.find(' ');
    const auto secondSpace = line.find(' ', space + 1);
    request.method = std::string(line.substr(0, space));
    if (space != std::string_view::npos)
        request.path = std::string(line.substr(space + 1, secondSpace - space - 1));
    for (std::size_t at = lineEnd; at != std::string_view::npos && at + 2 < head.size();) {
        const auto next = head.find("\r\n", at + 2);
        const std::string_view header = head.substr(at + 2, next - at - 2);
        const auto colon = header.find(':');
        if (colon != std::string_view::npos && sameName(header.substr(0, colon), "Range")) {
            std::string_view value = header.substr(colon + 1);
            while (value.starts_with(' '))
                value.remove_prefix(1);
            request.range = std::string(value);
        }
        at = next;
    }
    return request;
}

bool writeAll(SSL* ssl, std::string_view bytes) {
    while (!bytes.empty()) {
        const int written =
            SSL_write(ssl, bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 20)));
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

std::string rawAnswer(int status, const std::vector<std::pair<std::string, std::string>>& headers,
                      std::string_view body) {
    std::string bytes = "HTTP/1.1 " + std::to_string(status) + " Answer\r\n";
    for (const auto& [name, value] : headers)
        bytes += name + ": " + value + "\r\n";
    if (!hasHeader(headers, "Content-Length"))
        bytes += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    bytes += "Connection: close\r\n\r\n";
    bytes += body;
    return bytes;
}

RawHttpsResponder::RawHttpsResponder(Handler handler, ServerCertificate certificate)
    : handler_(std::move(handler)), context_(SSL_CTX_new(TLS_server_method()), SSL_CTX_free) {
    // OpenSSL writes to the socket without MSG_NOSIGNAL: a client that hangs up during an answer must not end the
    // test program with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    if (!context_ || !detail::useCertificate(*context_, certificateFor(certificate)))
        throw std::runtime_error("Could not set up the test server's TLS");
    listener_ = std::make_unique<detail::TcpListener>([this](int socket, const std::atomic<bool>&) { answer(socket); });
}

RawHttpsResponder::~RawHttpsResponder() {
    stall_.stop();
    listener_.reset();
}

std::string RawHttpsResponder::url(std::string_view path) const {
    return "https://127.0.0.1:" + std::to_string(listener_->port()) + std::string(path);
}

std::vector<LoggedRequest> RawHttpsResponder::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void RawHttpsResponder::release() {
    stall_.release();
}

// Reads as long as the client takes: the listener's end shuts the connection down, which ends a read.
void RawHttpsResponder::answer(int socket) {
    std::unique_ptr<SSL, void (*)(SSL*)> ssl(SSL_new(context_.get()), SSL_free);
    if (!ssl || SSL_set_fd(ssl.get(), socket) != 1 || SSL_accept(ssl.get()) != 1)
        return;  // the client refused the certificate, or was no TLS client

    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < MAX_HEAD_BYTES) {
        const int read = SSL_read(ssl.get(), buffer, sizeof(buffer));
        if (read <= 0)
            return;
        head.append(buffer, static_cast<std::size_t>(read));
    }
    const LoggedRequest request = parseHead(head);
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
    }
    const RawReply reply = handler_(request);
    const std::string_view bytes = reply.bytes;
    const std::size_t first = std::min(bytes.size(), reply.stallAfter.value_or(bytes.size()));
    if (!writeAll(ssl.get(), bytes.substr(0, first)))
        return;
    if (reply.stallAfter) {
        stall_.wait();
        if (stall_.stopped())
            return;
    }
    if (writeAll(ssl.get(), bytes.substr(first)))
        SSL_shutdown(ssl.get());
}

}  // namespace orv::testing::http
