/*
 * Runs AddOnDownloader::download against local HTTPS servers and a real storage in a temporary
 * folder, then checks the failure reported, the requests sent and the bytes left in the partial
 * download. A typical test puts the start of the pack in place with hold(), calls download(),
 * which collects the reported byte counts in `progress`, and reads the file back with held().
 * RawHttpsResponder sends hand-written answers, so a test controls ranges, lengths and stalls;
 * LoopbackHttpsServer supplies redirects and the dripping body. Where an answer stalls, the test
 * has to release the server itself.
 */
#include "core/addons/AddOnDownloader.hpp"
#include "core/addons/AddOnsHttpClient.hpp"
#include "core/addons/tests/AddOnFailure.hpp"
#include "linux/LinuxAddOnStorage.hpp"
#include "platform/concurrent/CancelledError.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "platform/http/HttpError.hpp"
#include "testing/TempDir.hpp"
#include "testing/http/ClosedPort.hpp"
#include "testing/http/LoopbackHttpsServer.hpp"
#include "testing/http/RawHttpsResponder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

namespace orv::core::addons {
namespace {

using ::testing::ElementsAre;
using testing::http::LoggedRequest;
using testing::http::LoopbackHttpsServer;
using testing::http::rawAnswer;
using testing::http::RawHttpsResponder;
using testing::http::RawReply;

// The Content-Range headers and expected messages below repeat this size as 5000 and 4999, so they
// have to change with it.
constexpr std::int64_t PACK_BYTES = 5000;
constexpr const char* ID = "famicom-nes";

std::string packBytes() {
    std::string pack(PACK_BYTES, '\0');
    // i * 7 alone repeats every 256 bytes; adding i / 256 makes byte 0 a 0 but byte 256 a 1. A
    // piece written at an offset wrong by a multiple of 256 therefore shows in the comparison.
    for (std::size_t i = 0; i < pack.size(); ++i)
        pack[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    return pack;
}
const std::string PACK = packBytes();

// A server that carries on where it is asked to, as a good one does.
RawReply carryOn(const LoggedRequest& request) {
    if (!request.range)
        return {.bytes = rawAnswer(200, {}, PACK)};
    // substr(6) drops "bytes=" and stoul stops at the dash, so "bytes=1000-" gives 1000.
    const std::size_t from = std::stoul(request.range->substr(6));
    // The last position of a range is inclusive, hence 4999 for a pack of 5000 bytes.
    return {.bytes = rawAnswer(206, {{"Content-Range", "bytes " + std::to_string(from) + "-4999/5000"}},
                               std::string_view(PACK).substr(from))};
}

// The partial download of the pack in LinuxAddOnStorage, as the installer keeps it.
class StorageTarget final : public DownloadTarget {
  public:
    explicit StorageTarget(linux::LinuxAddOnStorage& storage) : storage_(storage) {}

    void append(std::span<const std::uint8_t> bytes) override { storage_.appendDownload(ID, bytes); }
    void clear() override { storage_.deleteDownload(ID); }
    std::int64_t size() override { return storage_.downloadedBytes(ID); }

  private:
    linux::LinuxAddOnStorage& storage_;
};

class AddOnDownloaderTest : public ::testing::Test {
  protected:
    // The servers' certificates come from a test authority, which the client has to be told to
    // trust.
    AddOnDownloaderTest()
        : storage(
              folder / "add-ons", folder / "add-on-downloads", [] { return std::optional<std::int64_t>(1 << 30); },
              std::make_shared<platform::files::PosixFileSystem>()),
          target(storage),
          downloader(addOnsHttpClient(30'000, {.trustedCertificatesPem = LoopbackHttpsServer::authorityPem()})) {}

    // Only the address varies; the size promised is PACK_BYTES in every test, and the downloader
    // measures the answers against it.
    AddOnIndexEntry entryAt(const std::string& url) const { return {ID, "1.0", url, PACK_BYTES, "", 1, 0}; }

    // Puts the first `count` bytes of the pack (or of `bytes`) into the partial download.
    void hold(std::size_t count, const std::string& bytes = PACK) {
        // Deleted first because appendDownload adds to what an earlier round of a loop left.
        // `count` must not exceed the length of `bytes`, which is why the overlong case passes its
        // own text.
        storage.deleteDownload(ID);
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        storage.appendDownload(ID, {data, count});
    }
    // Reads the file directly instead of asking the storage, so the folder and the ".part" ending
    // must match what LinuxAddOnStorage writes. A missing file reads as an empty text.
    std::string held() const {
        std::ifstream file(folder / "add-on-downloads" / (std::string(ID) + ".part"), std::ios::binary);
        return {std::istreambuf_iterator<char>(file), {}};
    }

    // Gives none on success. `progress` is emptied first, so it holds the counts of this call
    // alone; the empty last argument is a stop token that never asks for a stop.
    std::optional<AddOnFailure> download(const std::string& url) {
        progress.clear();
        return failureOf([&] {
            downloader.download(entryAt(url), target, [&](std::int64_t bytes) { progress.push_back(bytes); }, {});
        });
    }

    // The order of these members matters: storage takes its paths from folder, and target keeps a
    // reference to storage, so each must be constructed before the next and destroyed after it.
    orv::testing::TempDir folder;
    linux::LinuxAddOnStorage storage;
    StorageTarget target;
    AddOnDownloader downloader;
    std::vector<std::int64_t> progress;
};

TEST_F(AddOnDownloaderTest, AWholeDownloadIsReportedAndNothingIsAsked) {
    RawHttpsResponder server(carryOn);
    hold(PACK_BYTES);

    EXPECT_EQ(download(server.url("/pack")), std::nullopt);

    EXPECT_THAT(progress, ElementsAre(PACK_BYTES));
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(held(), PACK);
}

TEST_F(AddOnDownloaderTest, ADownloadLongerThanThePackStartsAgainWithoutRange) {
    RawHttpsResponder server(carryOn);
    hold(PACK_BYTES + 1, PACK + "x");

    EXPECT_EQ(download(server.url("/pack")), std::nullopt);

    EXPECT_THAT(server.requests(), ElementsAre(LoggedRequest{"GET", "/pack", std::nullopt}));
    // The 5001 bytes held are not reported: counting begins at 0, as for a fresh download.
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(progress.back(), PACK_BYTES);
    EXPECT_EQ(held(), PACK);
}

TEST_F(AddOnDownloaderTest, APartialDownloadCarriesOnWhereItStopped) {
    RawHttpsResponder server(carryOn);
    hold(1000);

    EXPECT_EQ(download(server.url("/pack")), std::nullopt);

    EXPECT_THAT(server.requests(), ElementsAre(LoggedRequest{"GET", "/pack", "bytes=1000-"}));
    // The bytes already held are reported before new ones arrive. The sorted counts then show that
    // the download did not fall back to 0 on the way, as a restart would.
    EXPECT_EQ(progress.front(), 1000);
    EXPECT_EQ(progress.back(), PACK_BYTES);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(held(), PACK);
}

TEST_F(AddOnDownloaderTest, AServerThatSendsTheWholeFileRestartsTheDownload) {
    RawHttpsResponder server([](const LoggedRequest&) { return RawReply{.bytes = rawAnswer(200, {}, PACK)}; });
    hold(1000);

    EXPECT_EQ(download(server.url("/pack")), std::nullopt);

    EXPECT_EQ(server.requests().at(0).range, "bytes=1000-");
    // Expected are 1000 for the bytes held, 0 once the 200 answer has made them useless, and at
    // least one count for the new body. How the body is split into pieces is not fixed, so the
    // counts in between are not checked.
    ASSERT_GE(progress.size(), 3u);
    EXPECT_EQ(progress[0], 1000);
    EXPECT_EQ(progress[1], 0);
    EXPECT_EQ(progress.back(), PACK_BYTES);
    EXPECT_EQ(held(), PACK);
}

TEST_F(AddOnDownloaderTest, AServerThatWillNotCarryOnClearsTheDownload) {
    const std::string rest(PACK.substr(1000));
    // Each row holds a name, the bytes held beforehand and the answer. The last row shows that a
    // matching start is not enough: with nothing held no range was requested, so a 206 is refused
    // although it begins at byte 0.
    const std::vector<std::tuple<std::string, std::size_t, std::string>> cases{
        {"a range from the start", 1000, rawAnswer(206, {{"Content-Range", "bytes 0-4999/5000"}}, PACK)},
        {"no Content-Range", 1000, rawAnswer(206, {}, rest)},
        {"a Content-Range that is no number", 1000, rawAnswer(206, {{"Content-Range", "bytes x-4999/5000"}}, rest)},
        {"416", 1000, rawAnswer(416, {{"Content-Range", "bytes */5000"}}, "")},
        {"a 206 nobody asked for", 0, rawAnswer(206, {{"Content-Range", "bytes 0-4999/5000"}}, PACK)},
    };
    for (const auto& [name, heldBytes, answer] : cases) {
        SCOPED_TRACE(name);
        RawHttpsResponder server([bytes = answer](const LoggedRequest&) { return RawReply{.bytes = bytes}; });
        hold(heldBytes);

        EXPECT_EQ(download(server.url("/pack")),
                  (AddOnFailure{AddOnProblem::INTERRUPTED,
                                "The server would not carry on from byte " + std::to_string(heldBytes), false}));
        // With the partial download gone, the next attempt sends no range and does not meet the
        // same refusal again.
        EXPECT_EQ(target.size(), 0);
    }
}

TEST_F(AddOnDownloaderTest, AnotherStatusIsRefusedAndTheDownloadKept) {
    RawHttpsResponder server([](const LoggedRequest&) { return RawReply{.bytes = rawAnswer(503, {}, "busy")}; });
    hold(1000);

    EXPECT_EQ(download(server.url("/pack")),
              (AddOnFailure{AddOnProblem::UNAVAILABLE, "The add-on answered 503", false}));
    // Unlike a refused range, a 503 says nothing against the bytes held, so they stay for a later
    // attempt.
    EXPECT_EQ(held(), PACK.substr(0, 1000));
}

TEST_F(AddOnDownloaderTest, ABodyLongerThanPromisedIsDamagedAndTheLastPieceNotKept) {
    // 4,000 bytes arrive, then the test lets the remaining 1,001 go.
    const std::string answer = rawAnswer(200, {}, PACK + "x");
    // stallAfter counts from the start of the answer, headers included, so it is set from the end:
    // 5001 body bytes less 1001 leaves 4000 before the stall.
    RawHttpsResponder server(
        [answer](const LoggedRequest&) { return RawReply{.bytes = answer, .stallAfter = answer.size() - 1001}; });
    const auto entry = entryAt(server.url("/pack"));

    const auto failure = failureOf([&] {
        downloader.download(entry, target,
                            [&](std::int64_t bytes) {
                                // Waiting for the count of 4000 makes the excess arrive apart from
                                // the earlier bytes. Without the stall the split would be left to
                                // chance, and so would the number of bytes kept.
                                if (bytes == 4000)
                                    server.release();
                            },
                            {});
    });

    EXPECT_EQ(failure, (AddOnFailure{AddOnProblem::DAMAGED, "Longer than the 5000 bytes promised", false}));
    // The piece that passes the limit is dropped whole: 4000 + 1001 is 5001, so not even its first
    // 1000 bytes are kept.
    EXPECT_EQ(held(), PACK.substr(0, 4000));
}

TEST_F(AddOnDownloaderTest, ABrokenConnectionKeepsWhatArrivedForTheNextAttempt) {
    int attempt = 0;
    // Counts requests across both downloads, so that the same address first breaks off and then
    // carries on.
    RawHttpsResponder server([&attempt](const LoggedRequest& request) {
        if (++attempt == 1) {
            // Content-Length 5000, then 3000 bytes and the end of the connection.
            return RawReply{.bytes = rawAnswer(200, {{"Content-Length", "5000"}}, PACK.substr(0, 3000))};
        }
        return carryOn(request);
    });

    // The failure has a cause here, since the broken transfer raised an error of its own.
    EXPECT_EQ(download(server.url("/pack")),
              (AddOnFailure{AddOnProblem::INTERRUPTED, "Download of famicom-nes failed after 3000 bytes", true}));
    EXPECT_EQ(held(), PACK.substr(0, 3000));

    EXPECT_EQ(download(server.url("/pack")), std::nullopt);
    // The log covers both attempts; the second asks from byte 3000, exactly where the file ends.
    EXPECT_THAT(server.requests(),
                ElementsAre(LoggedRequest{"GET", "/pack", std::nullopt}, LoggedRequest{"GET", "/pack", "bytes=3000-"}));
    EXPECT_EQ(held(), PACK);
}

TEST_F(AddOnDownloaderTest, AWholeAnswerThatIsShortStopsTheDownload) {
    RawHttpsResponder server(
        [](const LoggedRequest&) { return RawReply{.bytes = rawAnswer(200, {}, PACK.substr(0, 3000))}; });

    // The answer ends normally after 3000 bytes, so there is no transport error to attach as a
    // cause. Only the comparison with the promised 5000 reveals the gap.
    EXPECT_EQ(download(server.url("/pack")),
              (AddOnFailure{AddOnProblem::INTERRUPTED, "Stopped after 3000 of 5000 bytes", false}));
    EXPECT_EQ(held(), PACK.substr(0, 3000));
}

TEST_F(AddOnDownloaderTest, NoAnswerIsAConnectionProblemAndKeepsTheDownload) {
    LoopbackHttpsServer server;
    server.redirect("/to-plain", server.plainUrl("/pack"));
    // A port nobody listens on, a plain HTTP address, a local file and a redirect from HTTPS to
    // plain HTTP: all four have to end as the same connection problem.
    const std::vector<std::string> urls{
        "https://127.0.0.1:" + std::to_string(testing::http::closedPort()) + "/pack",
        server.plainUrl("/pack"),
        "file:///etc/passwd",
        server.url("/to-plain"),
    };
    // Run with and without held bytes, because the message names their count and a failed
    // connection must leave them untouched.
    for (const std::size_t heldBytes : {0, 1000}) {
        for (const std::string& url : urls) {
            SCOPED_TRACE(url);
            hold(heldBytes);
            EXPECT_EQ(
                download(url),
                (AddOnFailure{AddOnProblem::CONNECTION,
                              "Download of famicom-nes failed after " + std::to_string(heldBytes) + " bytes", true}));
            EXPECT_EQ(held(), PACK.substr(0, heldBytes));
        }
    }
    // Checking the failure alone would not show whether a plain connection was opened first; this
    // count does.
    EXPECT_EQ(server.plainConnections(), 0);
}

TEST_F(AddOnDownloaderTest, AFailureOfTheTargetPassesUnchanged) {
    class FullTarget final : public DownloadTarget {
      public:
        // Throws in the middle of a transfer, when the downloader hands over a received piece. The
        // expected failure keeps its problem and message and has no cause, so it must not be
        // wrapped as an interrupted download.
        void append(std::span<const std::uint8_t>) override {
            throw AddOnException(AddOnProblem::NO_SPACE, "The disk is full");
        }
        void clear() override {}
        // Reporting 0 makes the download start from the beginning and so reach append().
        std::int64_t size() override { return 0; }
    } full;
    RawHttpsResponder server(carryOn);

    EXPECT_EQ(failureOf([&] { downloader.download(entryAt(server.url("/pack")), full, [](std::int64_t) {}, {}); }),
              (AddOnFailure{AddOnProblem::NO_SPACE, "The disk is full", false}));
}

TEST_F(AddOnDownloaderTest, AStopEndsTheDownloadAsACancellation) {
    const std::string answer = rawAnswer(200, {}, PACK);
    // The last 2000 bytes are held back, so the count comes to exactly 3000 and the transfer is
    // still open when the stop is requested.
    RawHttpsResponder server(
        [answer](const LoggedRequest&) { return RawReply{.bytes = answer, .stallAfter = answer.size() - 2000}; });
    std::stop_source stop;
    bool cancelled = false;

    // Caught by hand because failureOf turns only an AddOnException into a value, while here the
    // type of the exception is the result.
    try {
        downloader.download(
            entryAt(server.url("/pack")), target,
            [&](std::int64_t bytes) {
                if (bytes == 3000)
                    stop.request_stop();
            },
            stop.get_token());
    } catch (const platform::concurrent::CancelledError&) {
        cancelled = true;
    }
    // Released only after the download has ended; earlier, the remaining bytes could complete the
    // pack before the stop takes effect.
    server.release();

    EXPECT_TRUE(cancelled);
    EXPECT_EQ(held(), PACK.substr(0, 3000));
}

// A clock that reads whatever the test makes it read.
class ClockOfTest final : public platform::concurrent::Clock {
  public:
    explicit ClockOfTest(std::function<std::int64_t()> now) : now_(std::move(now)) {}
    std::int64_t nowMs() const override { return now_(); }

  private:
    std::function<std::int64_t()> now_;
};

// A pack sent one byte at a time, each byte a second of the floor's clock (the server counts the bytes it sends,
// so however the client lags it never receives more than a byte a second): the download stops as too slow once the
// floor's window is over, and what came stays for the next try. The server then waits for good, so only the floor
// can end the download.
TEST_F(AddOnDownloaderTest, ADownloadThatDripsStopsAsTooSlowAndKeepsWhatCame) {
    LoopbackHttpsServer server;
    server.reply("/pack", {.body = PACK, .stallAfter = 64, .dripBytes = 1});
    // By this clock 30 dripped bytes fill the window of 30,000 ms, in which the floor expects 1024
    // * 30 = 30,720 bytes. The stall comes at 64 bytes, or 64 seconds, so the window is over well
    // before the server falls silent.
    const AddOnDownloader dripping(
        addOnsHttpClient(30'000, {.trustedCertificatesPem = LoopbackHttpsServer::authorityPem()}),
        {.minBytesPerSecond = 1024, .windowMs = 30'000, .clock = std::make_shared<ClockOfTest>([&server] {
                                                            return static_cast<std::int64_t>(server.dripped()) * 1000;
                                                        })});

    const auto failure =
        failureOf([&] { dripping.download(entryAt(server.url("/pack")), target, [](std::int64_t) {}, {}); });
    server.release();

    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->problem, AddOnProblem::TOO_SLOW);
    EXPECT_TRUE(failure->message.starts_with("The connection is too slow: ")) << failure->message;
    const std::string kept = held();
    // How far the client lags behind the server is not fixed, so a range is accepted: at least one
    // byte and at most the 64 sent before the stall.
    EXPECT_GE(kept.size(), 1u);
    EXPECT_LE(kept.size(), 64u);
    EXPECT_EQ(kept, PACK.substr(0, kept.size()));
}

}  // namespace
}  // namespace orv::core::addons
