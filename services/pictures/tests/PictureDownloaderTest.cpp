// The picture downloader over the add-on packs' client, against a loopback HTTPS server.
#include "core/addons/AddOnsHttpClient.hpp"
#include "platform/concurrent/CancelledError.hpp"
#include "services/pictures/PictureDownloader.hpp"
#include "testing/http/LoopbackHttpsServer.hpp"

#include <gtest/gtest.h>

#include <stop_token>
#include <string>
#include <vector>

namespace orv::services::pictures {
namespace {

using orv::testing::http::LoopbackHttpsServer;
using orv::testing::http::LoopbackReply;

// Checks the three outcomes of PictureDownloader::png: the exact bytes of an accepted body, no
// value for whatever is refused or fails, and an exception for a stop. Each test first scripts
// replies on a local HTTPS server and then asks for their addresses. The bodies are just this
// signature plus filler, so the tests settle what the downloader accepts, not whether a picture
// decodes.
const std::string SIGNATURE = "\x89PNG\r\n\x1A\n";

// A size below the signature's eight bytes would cut the signature itself.
std::string pngOf(std::size_t size) {
    std::string body = SIGNATURE;
    body.resize(size, '\x5A');
    return body;
}

std::vector<std::uint8_t> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

class PictureDownloaderTest : public ::testing::Test {
  protected:
    // Declared before the downloader, so it is destroyed after it. Each test gets a new pair,
    // which lets the request counts start at zero.
    LoopbackHttpsServer server;
    PictureDownloader downloader{
        core::addons::addOnsHttpClient(30'000, {.trustedCertificatesPem = LoopbackHttpsServer::authorityPem()})};
};

// Covers both ends of the accepted range: exactly MAX_BYTES, sent plainly and in chunks, and a
// body that is nothing but the signature.
TEST_F(PictureDownloaderTest, APngOfAtMostOneMebibyteIsTaken) {
    const std::string largest = pngOf(PictureDownloader::MAX_BYTES);
    server.reply("/largest.png", {.body = largest});
    server.reply("/chunked.png", {.body = largest, .chunked = true});
    server.reply("/smallest.png", {.body = SIGNATURE});
    EXPECT_EQ(downloader.png(server.url("/largest.png")), bytesOf(largest));
    EXPECT_EQ(downloader.png(server.url("/chunked.png")), bytesOf(largest));
    EXPECT_EQ(downloader.png(server.url("/smallest.png")), bytesOf(SIGNATURE));
    // One GET each, nothing else asked.
    EXPECT_EQ(server.requests().size(), 3u);
    EXPECT_EQ(server.requests().front().method, "GET");
}

TEST_F(PictureDownloaderTest, EverythingElseIsNoPicture) {
    // One byte past the limit; the chunked twin below checks that the limit also holds for a
    // chunked body.
    server.reply("/over.png", {.body = pngOf(PictureDownloader::MAX_BYTES + 1)});
    server.reply("/over-chunked.png", {.body = pngOf(PictureDownloader::MAX_BYTES + 1), .chunked = true});
    server.reply("/page.png", {.headers = {{"Content-Type", "text/html"}},
                               .body = "<!DOCTYPE html><html><body>Not Found</body></html>"});
    // The explicit length keeps the zero bytes; read as a C string, the text would end after four.
    server.reply("/photo.png", {.body = std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01", 14)});
    server.reply("/short.png", {.body = SIGNATURE.substr(0, 7)});
    server.reply("/empty.png", {.body = ""});
    // This body and the next would be accepted with a good status, so only the status can be the
    // reason for refusal.
    server.reply("/missing.png", {.status = 404, .body = pngOf(100)});
    server.reply("/broken.png", {.status = 500, .body = pngOf(100)});
    // The signature arrives before the cut, so a check of the first bytes alone would let this
    // partial body through.
    server.reply("/cut.png", {.body = pngOf(4000), .cutAfter = 100});
    server.redirect("/plain.png", server.plainUrl("/real.png"));
    for (const std::string path :
         {"/over.png", "/over-chunked.png", "/page.png", "/photo.png", "/short.png", "/empty.png", "/missing.png",
          "/broken.png", "/cut.png", "/plain.png", "/not-served.png"})
        EXPECT_EQ(downloader.png(server.url(path)), std::nullopt) << path;
    // Shows that the redirect to a plain address was not followed at all, rather than followed and
    // its answer refused. It stands before the loop that passes a plain address directly.
    EXPECT_EQ(server.plainConnections(), 0);
    for (const std::string& address : {std::string("not an address"), server.plainUrl("/real.png"), std::string()})
        EXPECT_EQ(downloader.png(address), std::nullopt) << address;
}

TEST_F(PictureDownloaderTest, AStopPassesAsCancellation) {
    server.reply("/stalled.png", {.body = pngOf(4000), .stallAfter = 100});
    std::stop_source stop;
    // The stop is requested before the call, so the test needs no second thread or timing. It must
    // surface as an exception, unlike the failures above, which give no value.
    stop.request_stop();
    EXPECT_THROW(downloader.png(server.url("/stalled.png"), stop.get_token()), platform::concurrent::CancelledError);
    server.release();
}

}  // namespace
}  // namespace orv::services::pictures
