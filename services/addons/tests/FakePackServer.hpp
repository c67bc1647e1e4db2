#pragma once

#include "platform/concurrent/CancelledError.hpp"
#include "platform/http/HttpClient.hpp"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace orv::services::addons::testing {

// An HTTP client answering from files in memory: 200 with the whole file, 206 from the byte a Range asks for,
// 404 for an unknown address; a stop ends it between two pieces. Logs every request as "<url>" or "<url> from <n>".
// `beforeAnswer` runs first (a test may cancel or fail there). Any thread.
class FakePackServer final : public platform::http::HttpClient {
  public:
    using Bytes = std::vector<std::uint8_t>;

    platform::http::HttpResponse get(const platform::http::HttpRequest& request, std::stop_token stop) override {
        platform::http::HttpResponse response;
        stream(
            request, [&](const platform::http::HttpHead& head) { response.head = head; },
            [&](std::span<const std::uint8_t> piece) {
                response.body.insert(response.body.end(), piece.begin(), piece.end());
            },
            stop);
        return response;
    }

    void stream(const platform::http::HttpRequest& request, const OnHead& onHead, const OnBody& onBody,
                std::stop_token stop) override {
        Bytes body;
        bool found;
        {
            std::lock_guard lock(mutex);
            log.push_back(request.url + (request.rangeFrom ? " from " + std::to_string(*request.rangeFrom) : ""));
            const auto file = files.find(request.url);
            found = file != files.end();
            if (found)
                body = file->second;
        }
        if (beforeAnswer)
            beforeAnswer(request.url);
        platform::concurrent::throwIfStopped(stop);
        if (!found) {
            onHead({404, {}});
            return;
        }
        std::size_t from = 0;
        if (request.rangeFrom && *request.rangeFrom > 0 && static_cast<std::size_t>(*request.rangeFrom) < body.size()) {
            from = static_cast<std::size_t>(*request.rangeFrom);
            onHead({206,
                    {{"Content-Range", "bytes " + std::to_string(from) + "-" + std::to_string(body.size() - 1) + "/" +
                                           std::to_string(body.size())}}});
        } else {
            onHead({200, {}});
        }
        // As a real client, it sees a stop between the pieces.
        for (std::size_t at = from; at < body.size(); at += pieceBytes) {
            platform::concurrent::throwIfStopped(stop);
            onBody(std::span(body).subspan(at, std::min(pieceBytes, body.size() - at)));
        }
    }

    std::vector<std::string> requests() {
        std::lock_guard lock(mutex);
        return log;
    }

    std::mutex mutex;  // guards files and log
    std::map<std::string, Bytes> files;
    std::vector<std::string> log;
    std::function<void(const std::string& url)> beforeAnswer;
    std::size_t pieceBytes = MAX_PIECE_BYTES;
};

}  // namespace orv::services::addons::testing
