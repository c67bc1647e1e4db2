/*
 * Runs CurlHttpClient against local HTTPS servers and checks what a caller gets back: head, body
 * pieces and the kind of error. A test scripts the server's replies, builds a client whose options
 * usually trust the server's test authority, and sends requests through get for a whole response
 * or through streamFrom, which folds the callbacks and a thrown HttpError into one Streamed value.
 * Several tests also read the server's request log afterwards, to prove that nothing was sent or
 * that nothing was sent twice. Tests with a stalled reply call release on the server after the
 * transfer has ended.
 */
#include "platform/http/CurlHttpClient.hpp"

#include "platform/concurrent/CancelledError.hpp"
#include "platform/http/HttpError.hpp"
#include "testing/http/ClosedPort.hpp"
#include "testing/http/LoopbackHttpsServer.hpp"
#include "testing/http/RawHttpsResponder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>

namespace orv::platform::http {
namespace {

using testing::http::closedPort;
using testing::http::LoggedRequest;
using testing::http::LoopbackHttpsServer;
using testing::http::LoopbackReply;
using testing::http::rawAnswer;
using testing::http::RawHttpsResponder;
using testing::http::RawReply;
using testing::http::ServerCertificate;

// The limits default to 30 seconds so that a slow machine does not turn another test's result into
// a timeout. A test about inactivity passes a short limit instead; transferTimeoutMs is left at
// its default.
CurlHttpClientOptions trustingOptions(std::int64_t inactivityMs = 30'000) {
    return {.connectTimeoutMs = 30'000,
            .inactivityTimeoutMs = inactivityMs,
            .trustedCertificatesPem = LoopbackHttpsServer::authorityPem()};
}

std::string textOf(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

// What a stream delivered before it ended, and how it ended.
struct Streamed {
    // Stays empty when the head callback never ran, which is how tests tell a refusal up front
    // from a failure during the body.
    std::optional<HttpHead> head;
    std::string body;
    // Stays empty when stream returned normally.
    std::optional<HttpErrorKind> error;
};

// What arrived before a failure is kept beside the error, so a test can check both. An exception
// that is not an HttpError leaves this function instead of being recorded.
Streamed streamFrom(HttpClient& client, const HttpRequest& request, std::stop_token stop = {}) {
    Streamed streamed;
    try {
        client.stream(
            request, [&](const HttpHead& head) { streamed.head = head; },
            [&](std::span<const std::uint8_t> piece) {
                // These two checks run for each piece in every test that uses this helper: the
                // head comes before any body byte, and no piece exceeds the client's limit.
                EXPECT_TRUE(streamed.head.has_value());
                EXPECT_LE(piece.size(), HttpClient::MAX_PIECE_BYTES);
                streamed.body.append(piece.begin(), piece.end());
            },
            stop);
    } catch (const HttpError& error) {
        streamed.error = error.kind();
    }
    return streamed;
}

TEST(CurlHttpClientTest, EveryStatusComesBackWithItsBodyAndHeaders) {
    LoopbackHttpsServer server;
    CurlHttpClient client(trustingOptions());
    for (const int status : {200, 404, 500}) {
        SCOPED_TRACE(status);
        const std::string path = "/status/" + std::to_string(status);
        // The body names its own status, so an answer matched to the wrong request would show up.
        // For 404 and 500, get has to return normally: an HttpError would fail the test.
        server.reply(path, {.status = status,
                            .headers = {{"Content-Type", "text/plain; charset=utf-8"}, {"X-Answer", "yes"}},
                            .body = "body of " + std::to_string(status)});

        const HttpResponse response = client.get({.url = server.url(path)}, {});

        EXPECT_EQ(response.head.status, status);
        EXPECT_EQ(textOf(response.body), "body of " + std::to_string(status));
        // Sent as Content-Type and asked for in lower case: header lookup ignores case.
        EXPECT_EQ(response.head.header("content-type"), "text/plain; charset=utf-8");
        EXPECT_EQ(response.head.header("X-ANSWER"), "yes");
    }
    // One request for each of the three statuses, so an error status causes no retry.
    EXPECT_EQ(server.requests().size(), 3u);
}

TEST(CurlHttpClientTest, RangeIsSentAsAnOpenEndedByteRange) {
    // The answer is a plain 200 even to the ranged request, and get has to accept that.
    RawHttpsResponder server([](const LoggedRequest&) { return RawReply{.bytes = rawAnswer(200, {}, "x")}; });
    CurlHttpClient client(trustingOptions());

    client.get({.url = server.url("/file"), .rangeFrom = 1000}, {});
    client.get({.url = server.url("/file")}, {});

    // An offset of 1000 becomes "bytes=1000-" with no end position; without rangeFrom no Range
    // header is sent at all, hence nullopt.
    EXPECT_THAT(server.requests(), ::testing::ElementsAre(LoggedRequest{"GET", "/file", "bytes=1000-"},
                                                          LoggedRequest{"GET", "/file", std::nullopt}));
}

TEST(CurlHttpClientTest, ABodyOverTheCapIsRefused) {
    LoopbackHttpsServer server;
    // With 10,000 bytes, a cap of 9,999 is one byte too small and a cap of 10,000 fits exactly, so
    // the tests below pin the boundary from both sides.
    const std::string body(10'000, 'b');
    server.reply("/announced", {.body = body});
    server.reply("/chunked", {.body = body, .chunked = true});
    CurlHttpClient client(trustingOptions());

    // An announced length over the cap: refused before a byte is handed out.
    const Streamed announced = streamFrom(client, {.url = server.url("/announced"), .maxBodyBytes = 9'999});
    EXPECT_EQ(announced.error, HttpErrorKind::TOO_LARGE);
    EXPECT_EQ(announced.body, "");

    // Without a length: refused once the cap is passed, never handing out more than it.
    const Streamed chunked = streamFrom(client, {.url = server.url("/chunked"), .maxBodyBytes = 9'999});
    EXPECT_EQ(chunked.error, HttpErrorKind::TOO_LARGE);
    EXPECT_LE(chunked.body.size(), 9'999u);
    // get has to throw here; returning the first 9,999 bytes would pass off a cut body as a whole
    // one.
    EXPECT_THROW(client.get({.url = server.url("/chunked"), .maxBodyBytes = 9'999}, {}), HttpError);

    // Exactly the cap is fine, chunked or not.
    EXPECT_EQ(client.get({.url = server.url("/chunked"), .maxBodyBytes = 10'000}, {}).body.size(), 10'000u);
    EXPECT_EQ(client.get({.url = server.url("/announced"), .maxBodyBytes = 10'000}, {}).body.size(), 10'000u);
}

TEST(CurlHttpClientTest, UntrustedCertificatesDeliverNothing) {
    for (const auto certificate :
         {ServerCertificate::SELF_SIGNED, ServerCertificate::OTHER_NAME, ServerCertificate::EXPIRED}) {
        SCOPED_TRACE(static_cast<int>(certificate));
        LoopbackHttpsServer server(certificate);
        server.reply("/secret", {.body = "secret"});
        // This client does trust the test authority, so that trust alone must not be enough to
        // accept any of these three certificates.
        CurlHttpClient client(trustingOptions());

        const Streamed streamed = streamFrom(client, {.url = server.url("/secret")});

        EXPECT_EQ(streamed.error, HttpErrorKind::TLS);
        EXPECT_FALSE(streamed.head.has_value());
        // The handshake fails before HTTP starts, so the server never sees the path that was asked
        // for.
        EXPECT_TRUE(server.requests().empty());
    }
}

TEST(CurlHttpClientTest, WithoutTheTestAuthorityTheTestCertificateIsNotTrusted) {
    LoopbackHttpsServer server;
    server.reply("/secret", {.body = "secret"});
    // Default options, without the test authority. The same server certificate is accepted in the
    // tests that use trustingOptions, so the added authority makes the difference.
    CurlHttpClient client;

    EXPECT_EQ(streamFrom(client, {.url = server.url("/secret")}).error, HttpErrorKind::TLS);
}

TEST(CurlHttpClientTest, AddressesThatAreNotHttpsAreRefusedWithoutAConnection) {
    LoopbackHttpsServer server;
    server.redirect("/to-plain", server.plainUrl("/file"));
    server.redirect("/to-file", "file:///etc/passwd");
    CurlHttpClient client(trustingOptions());

    // The first two addresses are refused as given. The two redirects start from a valid HTTPS
    // address, so there the refusal has to come from checking the Location target as well.
    for (const std::string& url : {server.plainUrl("/file"), std::string("file:///etc/passwd"), server.url("/to-plain"),
                                   server.url("/to-file"), std::string("not an address")}) {
        SCOPED_TRACE(url);
        const Streamed streamed = streamFrom(client, {.url = url});
        EXPECT_EQ(streamed.error, HttpErrorKind::REFUSED_ADDRESS);
        // For the redirects this also shows that the head of the 302 answer is not handed out.
        EXPECT_FALSE(streamed.head.has_value());
    }
    // The plain port must not even be connected to, neither directly nor by way of /to-plain.
    EXPECT_EQ(server.plainConnections(), 0);
}

// libcurl reads the address up to its first NUL: the address asked for must be the one fetched, or none.
TEST(CurlHttpClientTest, AddressesHoldingControlCharactersAreRefusedWhole) {
    LoopbackHttpsServer server;
    server.reply("/file", {.body = "the shorter address"});
    CurlHttpClient client(trustingOptions());

    // The explicit length of 11 keeps the NUL and the ten characters after it; built from the
    // literal alone, the string would end at the NUL and be empty.
    for (const std::string& tail : {std::string("\0/../secret", 11), std::string("\r\nX-Injected: 1"),
                                    std::string("\t"), std::string("\x1B"), std::string("\x7F")}) {
        SCOPED_TRACE(::testing::PrintToString(tail));
        const Streamed streamed = streamFrom(client, {.url = server.url("/file") + tail});
        EXPECT_EQ(streamed.error, HttpErrorKind::REFUSED_ADDRESS);
        EXPECT_FALSE(streamed.head.has_value());
    }
    // /file has a working reply, so a client that cut the address at the control character would
    // have fetched it and left an entry here.
    EXPECT_TRUE(server.requests().empty());
}

// Bytes with no status line are a broken answer from a server reached, not a refused address.
TEST(CurlHttpClientTest, AnAnswerThatIsNoHttpIsBrokenOff) {
    // The samples are a banner of another protocol, binary data and a bare word. The length of 14
    // on the next one is needed because it starts with a NUL.
    for (const std::string& garbage : {std::string("SSH-2.0-OpenSSH_9.2\r\n"),
                                       std::string("\x00\x01\x02\xFF garbage\n\n", 14), std::string("hello")}) {
        SCOPED_TRACE(::testing::PrintToString(garbage));
        RawHttpsResponder server([&](const LoggedRequest&) { return RawReply{.bytes = garbage}; });
        CurlHttpClient client(trustingOptions());
        const Streamed streamed = streamFrom(client, {.url = server.url("/index.json")});
        EXPECT_EQ(streamed.error, HttpErrorKind::BROKEN_OFF);
        EXPECT_FALSE(streamed.head.has_value());
        // The request did arrive, which separates this case from a failed connection, and it was
        // not repeated.
        EXPECT_EQ(server.requests().size(), 1u);
    }
}

TEST(CurlHttpClientTest, FiveRedirectsAreFollowedAndASixthIsRefused) {
    LoopbackHttpsServer server;
    server.reply("/end", {.headers = {{"X-Last", "end"}}, .body = "arrived"});
    for (int hop = 1; hop <= 6; ++hop) {
        // Hop 1 leads to hop 2 and so on, and hop 6 leads to /end. Starting at /hop2 therefore
        // takes five redirects (2, 3, 4, 5, 6), and starting at /hop1 takes six.
        const std::string next = hop == 6 ? "/end" : "/hop" + std::to_string(hop + 1);
        server.reply("/hop" + std::to_string(hop), {.status = 302, .headers = {{"Location", next}, {"X-Hop", "1"}}});
    }
    CurlHttpClient client(trustingOptions());

    const HttpResponse five = client.get({.url = server.url("/hop2")}, {});
    EXPECT_EQ(five.head.status, 200);
    EXPECT_EQ(textOf(five.body), "arrived");
    // Only the last answer's headers.
    EXPECT_EQ(five.head.header("X-Last"), "end");
    // All the redirect answers carried X-Hop and Location, so finding either here would mean that
    // headers pile up across hops.
    EXPECT_EQ(five.head.header("X-Hop"), std::nullopt);
    EXPECT_EQ(five.head.header("Location"), std::nullopt);

    const Streamed six = streamFrom(client, {.url = server.url("/hop1")});
    EXPECT_EQ(six.error, HttpErrorKind::REFUSED_ADDRESS);
    // Neither the redirects passed on the way nor the one refused may reach the head callback.
    EXPECT_FALSE(six.head.has_value());
}

TEST(CurlHttpClientTest, ABodyThatBreaksOffIsAnErrorAfterWhatArrived) {
    LoopbackHttpsServer server;
    const std::string body(3000, 'c');
    // Three ways to end early: 3000 bytes sent where 5000 were declared, a 5000-byte body cut
    // after 3000, and the same cut in a chunked body, where no length gives the loss away.
    server.reply("/short", {.body = body, .declaredLength = 5000});
    server.reply("/cut", {.body = body + std::string(2000, 'd'), .cutAfter = 3000});
    server.reply("/cut-chunked", {.body = body + std::string(2000, 'd'), .chunked = true, .cutAfter = 3000});
    CurlHttpClient client(trustingOptions());

    for (const char* path : {"/short", "/cut", "/cut-chunked"}) {
        SCOPED_TRACE(path);
        const Streamed streamed = streamFrom(client, {.url = server.url(path)});
        EXPECT_EQ(streamed.error, HttpErrorKind::BROKEN_OFF);
        ASSERT_TRUE(streamed.head.has_value());
        EXPECT_EQ(streamed.head->status, 200);
        // The bytes past the cut are 'd', so equality proves that all 3000 bytes before it were
        // delivered and none after.
        EXPECT_EQ(streamed.body, body);
    }
}

TEST(CurlHttpClientTest, AStalledBodyEndsAtTheInactivityLimit) {
    LoopbackHttpsServer server;
    server.reply("/stall", {.body = std::string(2000, 's'), .stallAfter = 1000});
    // Just the inactivity limit is shortened, to 300 ms; connecting may still take up to 30
    // seconds.
    CurlHttpClient client(trustingOptions(300));

    const Streamed streamed = streamFrom(client, {.url = server.url("/stall")});

    EXPECT_EQ(streamed.error, HttpErrorKind::TIMEOUT);
    // Nothing after the stall point (a loaded machine may not even deliver all before it in 300 ms).
    EXPECT_LE(streamed.body.size(), 1000u);
    // Compared with a string of its own length, since how much arrived is not fixed but its
    // content is.
    EXPECT_EQ(streamed.body, std::string(streamed.body.size(), 's'));
    server.release();
}

TEST(CurlHttpClientTest, ATransferLimitEndsATransferThatKeepsTheConnectionBusy) {
    LoopbackHttpsServer server;
    server.reply("/stall", {.body = std::string(2000, 's'), .stallAfter = 1000});
    CurlHttpClientOptions options = trustingOptions();
    // The inactivity limit stays at 30 seconds, so at 300 ms this is the limit that runs out
    // first.
    options.transferTimeoutMs = 300;
    CurlHttpClient client(options);

    try {
        (void)client.get({.url = server.url("/stall")}, {});
        ADD_FAILURE() << "The stalled transfer ended";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.kind(), HttpErrorKind::TIMEOUT);
        // The transfer's limit, not the 30-second inactivity limit.
        EXPECT_THAT(error.what(), ::testing::HasSubstr("took longer than 300 ms"));
    }
    server.release();
}

TEST(CurlHttpClientTest, AClosedPortIsAConnectError) {
    CurlHttpClient client(trustingOptions());

    // The address is well-formed HTTPS, so it passes the address check and the failure has to come
    // from connecting.
    const Streamed streamed = streamFrom(client, {.url = "https://127.0.0.1:" + std::to_string(closedPort()) + "/x"});

    EXPECT_EQ(streamed.error, HttpErrorKind::CONNECT);
}

TEST(CurlHttpClientTest, AStopDuringAStallCancelsAtOnce) {
    LoopbackHttpsServer server;
    server.reply("/stall", {.body = std::string(2000, 's'), .stallAfter = 1000});
    CurlHttpClient client(trustingOptions());
    std::stop_source stop;
    std::promise<void> firstBytes;
    // Written by the transfer thread and read after join, which orders the two accesses; no atomic
    // is needed.
    bool cancelled = false;

    std::thread transfer([&] {
        bool told = false;
        try {
            client.stream(
                {.url = server.url("/stall")}, [](const HttpHead&) {},
                [&](std::span<const std::uint8_t>) {
                    // The body may come in several pieces, and a second set_value on the promise
                    // would throw, so just the first piece reports.
                    if (!std::exchange(told, true))
                        firstBytes.set_value();
                },
                stop.get_token());
        } catch (const concurrent::CancelledError&) {
            cancelled = true;
        }
    });
    // Waiting for the first bytes puts the stop in the middle of the body, not before the transfer
    // has begun.
    firstBytes.get_future().wait();
    stop.request_stop();
    // The server still holds the connection: only the stop can end the transfer.
    transfer.join();
    server.release();

    EXPECT_TRUE(cancelled);
}

TEST(CurlHttpClientTest, WhatACallbackThrowsComesBackAsThatVeryException) {
    struct Thrown {
        int id;
    };
    LoopbackHttpsServer server;
    server.reply("/file", {.body = std::string(100'000, 'f')});
    CurlHttpClient client(trustingOptions());
    const Thrown* seen = nullptr;
    int pieces = 0;

    const auto fromHead = [&](const HttpHead&) {
        // Static, so that the pointer kept in seen stays valid after the callback has ended. The
        // throw copies the object; seen serves to show that the callback ran.
        static Thrown first{1};
        seen = &first;
        throw first;
    };
    const auto fromBody = [&](std::span<const std::uint8_t>) {
        ++pieces;
        throw Thrown{2};
    };
    try {
        client.stream({.url = server.url("/file")}, fromHead, [](std::span<const std::uint8_t>) {}, {});
        ADD_FAILURE() << "no exception";
    } catch (const Thrown& thrown) {
        EXPECT_EQ(thrown.id, 1);
    }
    try {
        // The same client is used again, so an exception from a callback must leave it able to run
        // another transfer.
        client.stream({.url = server.url("/file")}, [](const HttpHead&) {}, fromBody, {});
        ADD_FAILURE() << "no exception";
    } catch (const Thrown& thrown) {
        EXPECT_EQ(thrown.id, 2);
    }
    EXPECT_NE(seen, nullptr);
    // Once the callback has thrown, it must not be called again for the rest of the 100,000 bytes.
    EXPECT_EQ(pieces, 1);
}

}  // namespace
}  // namespace orv::platform::http
