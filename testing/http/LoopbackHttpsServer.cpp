#include "testing/http/LoopbackHttpsServer.hpp"

#include "testing/http/TestCertificates.hpp"
#include "testing/http/detail/TlsContext.hpp"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <future>
#include <mutex>
#include <stdexcept>

namespace orv::testing::http {

namespace {

// Largest piece the server writes at once, in bytes.
constexpr std::size_t PIECE_BYTES = 64 * 1024;

bool isContentType(std::string_view name) {
    constexpr std::string_view CONTENT_TYPE = "content-type";
    return std::equal(name.begin(), name.end(), CONTENT_TYPE.begin(), CONTENT_TYPE.end(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

}  // namespace

LoopbackHttpsServer::LoopbackHttpsServer(ServerCertificate certificate)
    : server_(std::make_unique<httplib::SSLServer>(
          [certificate](SSL_CTX& context) { return detail::useCertificate(context, certificateFor(certificate)); })) {
    if (!server_->is_valid())
        throw std::runtime_error("Could not set up the test server's TLS");
    server_->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        LoggedRequest logged{request.method, request.target, std::nullopt};
        if (request.has_header("Range"))
            logged.range = request.get_header_value("Range");
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(logged);
        }
        // Shared with the content providers, which run after this handler has returned.
        const std::shared_ptr<const LoopbackReply> reply = answer(logged);
        response.status = reply->status;
        std::string type = "application/octet-stream";
        for (const auto& [name, value] : reply->headers) {
            if (isContentType(name))
                type = value;
            else
                response.set_header(name, value);
        }
        const std::size_t limit = std::min(reply->body.size(), reply->cutAfter.value_or(reply->body.size()));
        // The next piece from `offset`: up to the stall point first, waiting there once.
        auto send = [this, reply, limit](std::size_t offset, httplib::DataSink& sink) {
            if (offset >= limit)
                return false;
            std::size_t end = std::min(limit, offset + PIECE_BYTES);
            if (reply->stallAfter && offset == *reply->stallAfter)
                stall_.wait();
            else if (reply->stallAfter && offset < *reply->stallAfter)
                end = std::min(end, *reply->stallAfter);
            if (reply->dripBytes) {
                end = std::min(end, offset + *reply->dripBytes);
                ++dripped_;
            }
            return !stopping_ && sink.write(reply->body.data() + offset, end - offset);
        };
        if (reply->chunked) {
            response.set_chunked_content_provider(type, [send, reply](std::size_t offset, httplib::DataSink& sink) {
                if (offset == reply->body.size()) {
                    sink.done();
                    return true;
                }
                return send(offset, sink);
            });
        } else if (reply->body.empty() && !reply->declaredLength) {
            response.set_content("", type);
        } else {
            response.set_content_provider(
                reply->declaredLength.value_or(reply->body.size()), type,
                [send](std::size_t offset, std::size_t, httplib::DataSink& sink) { return send(offset, sink); });
        }
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0)
        throw std::runtime_error("Could not listen on 127.0.0.1");
    // stop() does nothing before the accept loop runs, so the server is not handed out before. The loop makes its
    // task queue once it counts as running; a loop that ends without one ends the wait too.
    auto running = std::make_shared<std::promise<void>>();
    auto once = std::make_shared<std::once_flag>();
    const auto announce = [running, once] { std::call_once(*once, [&running] { running->set_value(); }); };
    server_->new_task_queue = [announce, make = server_->new_task_queue] {
        announce();
        return make();
    };
    std::future<void> started = running->get_future();
    thread_ = std::thread([this, announce] {
        server_->listen_after_bind();
        announce();
    });
    started.wait();
    if (!server_->is_running()) {
        thread_.join();
        throw std::runtime_error("Could not serve on 127.0.0.1");
    }
    plain_ = std::make_unique<detail::TcpListener>([](int, const std::atomic<bool>&) {});
}

LoopbackHttpsServer::~LoopbackHttpsServer() {
    stopping_ = true;
    stall_.stop();
    server_->stop();
    thread_.join();
}

const std::string& LoopbackHttpsServer::authorityPem() {
    return testCertificates().authority.certificatePem;
}

void LoopbackHttpsServer::reply(const std::string& path, LoopbackReply reply) {
    auto shared = std::make_shared<const LoopbackReply>(std::move(reply));
    std::lock_guard lock(mutex_);
    answerers_[path] = [shared](const LoggedRequest&) { return shared; };
}

void LoopbackHttpsServer::handle(const std::string& path, Handler handler) {
    std::lock_guard lock(mutex_);
    answerers_[path] = [handler = std::move(handler)](const LoggedRequest& request) {
        return std::make_shared<const LoopbackReply>(handler(request));
    };
}

void LoopbackHttpsServer::redirect(const std::string& path, const std::string& location) {
    reply(path, {.status = 302, .headers = {{"Location", location}}});
}

std::string LoopbackHttpsServer::url(std::string_view path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::string LoopbackHttpsServer::plainUrl(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(plain_->port()) + std::string(path);
}

std::vector<LoggedRequest> LoopbackHttpsServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::shared_ptr<const LoopbackReply> LoopbackHttpsServer::answer(const LoggedRequest& request) {
    Answerer answerer;
    {
        std::lock_guard lock(mutex_);
        const auto found = answerers_.find(request.path);
        if (found == answerers_.end())
            return std::make_shared<const LoopbackReply>(LoopbackReply{.status = 404, .body = "Not found"});
        answerer = found->second;
    }
    return answerer(request);
}

}  // namespace orv::testing::http
