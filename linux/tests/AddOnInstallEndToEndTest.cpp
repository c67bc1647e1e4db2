// A pack installed from the loopback HTTPS server into pack storage on a temporary folder, with the real catalog
// refresh on a temporary catalog.db: the states a user sees, resuming after a cut, a full disk, and removal.
#include "core/addons/AddOnsHttpClient.hpp"
#include "core/catalogdata/CatalogSeeder.hpp"
#include "core/database/CatalogDatabase.hpp"
#include "linux/LinuxAddOnStorage.hpp"
#include "linux/LinuxBundledMusic.hpp"
#include "linux/LinuxFetchedPictures.hpp"
#include "linux/LinuxMusicFolder.hpp"
#include "platform/concurrent/ThreadPool.hpp"
#include "platform/concurrent/tests/ConcurrentTesting.hpp"
#include "platform/files/IoError.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "platform/hash/Sha256.hpp"
#include "playback/api/DecoderFactories.hpp"
#include "playback/decoders/GmeDecoderFactory.hpp"
#include "services/addons/AddOnInstaller.hpp"
#include "services/library/CatalogRefresher.hpp"
#include "services/library/DecoderProbe.hpp"
#include "services/library/LibrarySoundtrackStore.hpp"
#include "services/library/tests/RecordingLog.hpp"
#include "shared/music/NsfMaker.hpp"
#include "testing/TarFixture.hpp"
#include "testing/TempDir.hpp"
#include "testing/XzFixture.hpp"
#include "testing/http/LoopbackHttpsServer.hpp"
#include "testing/http/RawHttpsResponder.hpp"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace orv::linux {
namespace {

namespace concurrent = platform::concurrent;
namespace files = platform::files;
namespace fs = std::filesystem;
using core::addons::AddOnProblem;
using core::addons::AddOnResult;
using core::addons::AddOnState;
using core::addons::AddOnStatus;
using orv::testing::bytesOf;
using orv::testing::http::LoggedRequest;
using orv::testing::http::LoopbackHttpsServer;
using orv::testing::http::RawHttpsResponder;
using orv::testing::http::RawReply;
using Bytes = std::vector<std::uint8_t>;

const std::string ID = "famicom-nes";

// The system's file system, with a disk that fills up when the test says so; every call first tells the test.
class FillingFileSystem final : public files::FileSystem {
  public:
    std::optional<std::vector<fs::path>> list(const fs::path& folder) override {
        seen();
        return inner.list(folder);
    }
    std::optional<files::FileMetadata> metadata(const fs::path& path) override {
        seen();
        return inner.metadata(path);
    }
    std::vector<std::uint8_t> read(const fs::path& file, std::uint64_t maxBytes) override {
        seen();
        return inner.read(file, maxBytes);
    }
    std::vector<std::uint8_t> readAt(const fs::path& file, std::uint64_t offset, std::size_t count) override {
        seen();
        return inner.readAt(file, offset, count);
    }
    void write(const fs::path& file, std::span<const std::uint8_t> bytes, files::WriteSync sync) override {
        seen();
        if (full)
            throw files::IoError("No space left on device");
        inner.write(file, bytes, sync);
    }
    void writeNew(const fs::path& file, std::span<const std::uint8_t> bytes, files::WriteSync sync) override {
        seen();
        if (full)
            throw files::IoError("No space left on device");
        inner.writeNew(file, bytes, sync);
    }
    // A full disk takes the first half of the bytes, then fails.
    void append(const fs::path& file, std::span<const std::uint8_t> bytes) override {
        seen();
        if (fullAfterHalfAppend.exchange(false)) {
            inner.append(file, bytes.first(bytes.size() / 2));
            throw files::IoError("No space left on device");
        }
        inner.append(file, bytes);
    }
    void atomicMove(const fs::path& source, const fs::path& target) override { inner.atomicMove(source, target); }
    void syncVolume(const fs::path& path) override { inner.syncVolume(path); }
    bool remove(const fs::path& path) override { return inner.remove(path); }
    void removeRecursively(const fs::path& path) override { inner.removeRecursively(path); }
    void createDirectories(const fs::path& folder) override { inner.createDirectories(folder); }
    std::optional<std::uint64_t> freeBytes(const fs::path& path) override { return inner.freeBytes(path); }

    void seen() {
        if (onCall)
            onCall();
    }

    files::PosixFileSystem inner;
    std::atomic<bool> full{false};
    std::atomic<bool> fullAfterHalfAppend{false};
    std::function<void()> onCall;
};

std::shared_ptr<playback::api::AudioDecoderFactory> decoders() {
    return std::make_shared<playback::api::DecoderFactories>(
        std::vector<std::shared_ptr<playback::api::AudioDecoderFactory>>{
            std::make_shared<playback::decoders::GmeDecoderFactory>()});
}

// A tar.xz pack of addon.json and a few NSF files, large enough to arrive in many pieces.
Bytes makePack() {
    Bytes tar;
    orv::testing::addFile(tar, "addon.json", bytesOf(R"({"id":")" + ID + R"(","format":4,"version":"3.0"})"));
    for (int i = 0; i < 3; ++i) {
        Bytes song = orv::shared::music::makeNsf({.title = "Pack Tune " + std::to_string(i)});
        song.resize(song.size() + 200'000, 0);  // room for a cut halfway
        orv::testing::addFile(tar, "nsf/Tune " + std::to_string(i) + ".nsf", song);
    }
    orv::testing::addEnd(tar);
    Bytes lzma2 = orv::testing::uncompressedChunks(tar);
    lzma2.push_back(0x00);
    return orv::testing::xzStream({orv::testing::XzBlock{.lzma2 = lzma2, .content = tar}});
}

class AddOnInstallEndToEndTest : public concurrent::testing::MainThreadTest {
  protected:
    orv::testing::TempDir dir;
    LoopbackHttpsServer server;
    const Bytes pack = makePack();
    // Cuts the next answer of the pack after this many body bytes; 0: whole.
    std::atomic<std::size_t> cutAfter{0};
    // The pack as a plain file server would send it, resuming where a Range asks.
    RawHttpsResponder packs{[this](const LoggedRequest& request) {
        const std::string body(pack.begin(), pack.end());
        std::size_t from = 0;
        if (request.range && request.range->starts_with("bytes="))
            from = std::stoul(request.range->substr(6));
        const std::string answer =
            from == 0 ? orv::testing::http::rawAnswer(200, {}, body)
                      : orv::testing::http::rawAnswer(
                            206,
                            {{"Content-Range", "bytes " + std::to_string(from) + "-" + std::to_string(body.size() - 1) +
                                                   "/" + std::to_string(body.size())}},
                            std::string_view(body).substr(from));
        const std::size_t cut = cutAfter.exchange(0);
        return RawReply{.bytes = cut == 0 ? answer : answer.substr(0, answer.size() - body.size() + from + cut)};
    }};
    std::shared_ptr<FillingFileSystem> fileSystem = std::make_shared<FillingFileSystem>();
    std::shared_ptr<LinuxAddOnStorage> storage = std::make_shared<LinuxAddOnStorage>(
        dir / "add-ons", dir / "add-on-downloads", [] { return std::optional<std::int64_t>(); }, fileSystem);
    std::shared_ptr<core::database::CatalogDatabase> database =
        core::database::createCatalogDatabase(dir / "catalog.db");
    std::shared_ptr<services::library::testing::RecordingLog> log =
        std::make_shared<services::library::testing::RecordingLog>();
    std::shared_ptr<services::library::CatalogRefresher> refresher =
        std::make_shared<services::library::CatalogRefresher>(
            std::make_shared<core::catalogdata::CatalogSeeder>(
                database,
                std::make_shared<services::library::LibrarySoundtrackStore>(
                    std::make_shared<LinuxBundledMusic>(dir / "assets", "test", fileSystem),
                    std::make_shared<LinuxMusicFolder>(dir / "imported-music", fileSystem), storage,
                    std::make_shared<LinuxFetchedPictures>(dir / "fetched-artwork", fileSystem)),
                services::library::probeInspector(
                    [f = decoders()](std::span<const std::uint8_t> bytes) { return f->probe(bytes); })),
            log);
    std::shared_ptr<concurrent::ThreadPool> pool = std::make_shared<concurrent::ThreadPool>("packs", "orv-packs", 2);
    std::atomic<int> refreshes{0};
    std::unique_ptr<services::addons::AddOnInstaller> installer;
    // Distinct (status, progress in 1/200) the pack went through, as seen at each file call.
    std::mutex mutex;
    std::vector<std::pair<AddOnStatus, int>> seen;

    void SetUp() override {
        const std::string entry = R"({"id":")" + ID + R"(","version":"3.0","url":")" + packs.url("/packs/nes.tar.xz") +
                                  R"(","bytes":)" + std::to_string(pack.size()) + R"(,"sha256":")" +
                                  platform::hash::Sha256::hex(pack) + R"(","format":4})";
        server.reply("/addons.json", {.body = R"({"format":1,"addons":[)" + entry + "]}"});
        installer = std::make_unique<services::addons::AddOnInstaller>(services::addons::AddOnInstaller::Given{
            .storage = storage,
            .downloader = std::make_shared<core::addons::AddOnDownloader>(core::addons::addOnsHttpClient(
                30'000, {.trustedCertificatesPem = LoopbackHttpsServer::authorityPem()})),
            .indexUrl = server.url("/addons.json"),
            .refreshCatalog =
                [this](std::stop_token stop) {
                    ++refreshes;
                    refresher->refresh(stop);
                },
            .appScope = scope.get(),
            .log = log,
            .knownPacks = {{ID, "NES"}},
            .gzip = core::archive::platformGzip,
            .background = pool,
            .playerCallback = [](const std::string&, std::stop_token) {},
            .io = main,
        });
        main->runUntilIdle();
        fileSystem->onCall = [this] { record(); };
    }

    AddOnState state() { return installer->states().value().at(0); }

    void record() {
        const AddOnState now = state();
        const std::pair<AddOnStatus, int> entry{
            now.status, now.installProgress ? static_cast<int>(*now.installProgress * 200 + 0.5f) : -1};
        std::lock_guard lock(mutex);
        if (seen.empty() || seen.back() != entry)
            seen.push_back(entry);
    }

    void install() {
        installer->install(ID);
        record();
        main->runUntilIdle();
        record();
    }

    std::vector<std::string> packLocations() {
        return database->database()->read([](core::database::Connection& connection) {
            std::vector<std::string> locations;
            SQLite::Statement query(
                connection, "SELECT location FROM soundtrack_source WHERE location LIKE 'addon:%' ORDER BY location");
            while (query.executeStep())
                locations.push_back(query.getColumn(0).getString());
            return locations;
        });
    }

    std::vector<std::string> packRequests() {
        std::vector<std::string> ranges;
        for (const auto& request : packs.requests())
            ranges.push_back(request.range.value_or("whole"));
        return ranges;
    }
};

TEST_F(AddOnInstallEndToEndTest, InstallsThroughEveryStateIntoTheCatalogAndUninstallsAgain) {
    EXPECT_EQ(state().status, AddOnStatus::NOT_INSTALLED);
    install();
    EXPECT_EQ(state().status, AddOnStatus::INSTALLED);
    EXPECT_EQ(installer->results().value(), (std::vector<AddOnResult>{{ID, std::nullopt, 1, false}}));
    EXPECT_EQ(refreshes.load(), 1);

    ASSERT_GE(seen.size(), 5u);
    EXPECT_EQ(seen.front(), std::make_pair(AddOnStatus::DOWNLOADING, -1));
    std::size_t at = 1;
    while (at < seen.size() && seen[at].first == AddOnStatus::DOWNLOADING)
        ++at;
    ASSERT_LT(at, seen.size());
    EXPECT_EQ(seen[at], std::make_pair(AddOnStatus::INSTALLING, 0));
    int last = 0;
    for (++at; at < seen.size() && seen[at].second >= 0; ++at) {
        EXPECT_EQ(seen[at].first, AddOnStatus::INSTALLING);
        EXPECT_GT(seen[at].second, last);
        last = seen[at].second;
    }
    EXPECT_EQ(last, 200);
    ASSERT_EQ(seen.size(), at + 2);
    EXPECT_EQ(seen[at], std::make_pair(AddOnStatus::INSTALLING, -1)) << "the refresh shows no measurable progress";
    EXPECT_EQ(seen.back(), std::make_pair(AddOnStatus::INSTALLED, -1));

    EXPECT_EQ(packLocations(),
              (std::vector<std::string>{"addon:famicom-nes/nsf/Tune 0.nsf", "addon:famicom-nes/nsf/Tune 1.nsf",
                                        "addon:famicom-nes/nsf/Tune 2.nsf"}));
    EXPECT_FALSE(fs::exists(dir / "add-on-downloads" / (ID + ".part")));

    installer->uninstall(ID);
    main->runUntilIdle();
    EXPECT_EQ(state().status, AddOnStatus::NOT_INSTALLED);
    EXPECT_TRUE(packLocations().empty());
    EXPECT_FALSE(fs::exists(dir / "add-ons" / ID));
}

TEST_F(AddOnInstallEndToEndTest, ACutDownloadIsInterruptedAndTheRetryCarriesOnWithARange) {
    cutAfter = pack.size() / 2;
    install();
    EXPECT_EQ(state().status, AddOnStatus::NOT_INSTALLED);
    EXPECT_EQ(state().problem, AddOnProblem::INTERRUPTED);
    const auto held = storage->downloadedBytes(ID);
    EXPECT_GT(held, 0);

    install();
    EXPECT_EQ(state().status, AddOnStatus::INSTALLED);
    EXPECT_EQ(packRequests(), (std::vector<std::string>{"whole", "bytes=" + std::to_string(held) + "-"}));
}

TEST_F(AddOnInstallEndToEndTest, AFullDiskMidDownloadKeepsAPrefixToCarryOnFrom) {
    fileSystem->fullAfterHalfAppend = true;
    install();
    EXPECT_EQ(state().problem, AddOnProblem::NO_SPACE);
    const Bytes kept = files::PosixFileSystem().read(dir / "add-on-downloads" / (ID + ".part"), 1 << 30);
    ASSERT_GT(kept.size(), 0u);
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), pack.begin())) << "what stayed is the pack's start";
    install();
    EXPECT_EQ(state().status, AddOnStatus::INSTALLED);
    EXPECT_EQ(packRequests(), (std::vector<std::string>{"whole", "bytes=" + std::to_string(kept.size()) + "-"}));
}

TEST_F(AddOnInstallEndToEndTest, AFullDiskMidUnpackKeepsTheVerifiedDownloadAndTheRetrySendsNoRequest) {
    fileSystem->full = true;
    install();
    EXPECT_EQ(state().problem, AddOnProblem::NO_SPACE);
    EXPECT_FALSE(fs::exists(dir / "add-ons" / ID));
    EXPECT_EQ(storage->downloadedBytes(ID), static_cast<std::int64_t>(pack.size()));
    EXPECT_EQ(refreshes.load(), 0);

    fileSystem->full = false;
    install();
    EXPECT_EQ(state().status, AddOnStatus::INSTALLED);
    EXPECT_EQ(packRequests(), std::vector<std::string>{"whole"}) << "the retry verified what it had";
    EXPECT_EQ(packLocations().size(), 3u);
}

}  // namespace
}  // namespace orv::linux
