// The installer's jobs over pack storage in memory, a server in memory and the real downloader, all on a main
// dispatcher pumped by hand (the file and network work runs there too); the unpack jobs run on a small pool.
#include "services/addons/AddOnInstaller.hpp"

#include "platform/concurrent/CancelledError.hpp"
#include "platform/concurrent/ThreadPool.hpp"
#include "platform/concurrent/tests/ConcurrentTesting.hpp"
#include "platform/hash/Sha256.hpp"
#include "services/addons/AddOnGuard.hpp"
#include "services/addons/InstallPipeline.hpp"
#include "services/addons/tests/FakePackServer.hpp"
#include "services/library/tests/MemoryAddOnStorage.hpp"
#include "services/library/tests/RecordingLog.hpp"
#include "testing/ZipFixture.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <set>

namespace orv::services::addons {
namespace {

namespace concurrent = platform::concurrent;
using core::addons::AddOnException;
using core::addons::AddOnIndexEntry;
using core::addons::AddOnProblem;
using core::addons::AddOnResult;
using core::addons::AddOnState;
using core::addons::AddOnStatus;
using core::addons::KnownAddOn;
using orv::testing::bytesOf;
using Bytes = std::vector<std::uint8_t>;

constexpr std::int64_t MiB = 1024 * 1024;
const std::string INDEX = "https://maker.test/app/data/orveltide/addons.json";

// SetUp calls this twice for each pack, once for the served file and once for the index entry, so
// equal ids must give equal bytes; otherwise the size or digest in the index would not match the
// download. The song is the five header bytes filled up with zeros to 64.
Bytes packFor(const std::string& id) {
    Bytes song = bytesOf("NESM\x1A");
    song.resize(64, 0);
    return orv::testing::FixtureZip{
        .entries = {{.name = "addon.json", .data = bytesOf(R"({"id":")" + id + R"(","format":4,"version":"2.1"})")},
                    {.name = "nsf/Song.nsf", .data = song}}}
        .bytes();
}

// Size and digest are taken from the pack itself, so an entry made from the served bytes passes
// the check of the download. An unpacked size of 0 counts as not given.
std::string entryJson(const std::string& id, const Bytes& pack, std::int64_t unpacked = 0) {
    return R"({"id":")" + id + R"(","version":"2.1","url":"https://packs.test/)" + id + R"(.zip","bytes":)" +
           std::to_string(pack.size()) + R"(,"sha256":")" + platform::hash::Sha256::hex(pack) +
           R"(","format":4,"unpackedBytes":)" + std::to_string(unpacked) + "}";
}

// The fixture has a member of the same name that takes only an id, and it hides this function
// inside the tests. That is why they call this one by its full namespace.
AddOnState stateOf(const std::string& id, AddOnStatus status) {
    return AddOnState{.id = id, .status = status};
}

// A test prepares the storage, the server and the hooks, calls start(), asks the installer for
// jobs and then pumps main until it is idle. Nothing queued on main moves between those pumps, so
// the state right after a call can be checked before its job has run.
class AddOnInstallerTest : public concurrent::testing::MainThreadTest {
  protected:
    std::shared_ptr<library::testing::MemoryAddOnStorage> storage =
        std::make_shared<library::testing::MemoryAddOnStorage>();
    std::shared_ptr<testing::FakePackServer> server = std::make_shared<testing::FakePackServer>();
    std::shared_ptr<library::testing::RecordingLog> log = std::make_shared<library::testing::RecordingLog>();
    std::shared_ptr<concurrent::ThreadPool> pool = std::make_shared<concurrent::ThreadPool>("packs", "orv-packs", 2);
    std::vector<KnownAddOn> known{{"aa", "A"}, {"bb", "B"}, {"cc", "C"}};
    std::vector<std::string> calls;  // refreshes and player calls, in order
    // Both hooks are looked up at the moment of the call, so a test can set, change or clear them
    // after start(). An exception thrown in one reaches the installer as a failure of the refresh
    // or of the player.
    std::function<void()> onRefresh;
    std::function<void(const std::string&)> onPlayer;
    // Handed over in start() only; a test that changes it has to start again for the change to
    // count.
    std::string indexUrl = INDEX;
    std::unique_ptr<AddOnInstaller> installer;

    // Every known pack gets a file on the server and a matching entry in the index, so by default
    // each of them can be installed.
    void SetUp() override {
        std::string entries;
        for (const auto& pack : known) {
            server->files["https://packs.test/" + pack.id + ".zip"] = packFor(pack.id);
            entries += (entries.empty() ? "" : ",") + entryJson(pack.id, packFor(pack.id));
        }
        setIndex(R"({"format":1,"addons":[)" + entries + "]}");
    }

    // Replaces the whole index at the fixed address INDEX, also while an installer is running: the
    // next fetch sees the new text.
    void setIndex(const std::string& text) { server->files[INDEX] = bytesOf(text); }

    // Can be called again to act out a restart: the new installer takes the place of the old one
    // but works on the same storage, server and log, so whatever an earlier run left there is what
    // the new load finds.
    void start() {
        installer = std::make_unique<AddOnInstaller>(AddOnInstaller::Given{
            .storage = storage,
            .downloader = std::make_shared<core::addons::AddOnDownloader>(server),
            .indexUrl = indexUrl,
            .refreshCatalog =
                [this](std::stop_token) {
                    calls.push_back("refresh");
                    if (onRefresh)
                        onRefresh();
                },
            .appScope = scope.get(),
            .log = log,
            .knownPacks = known,
            .gzip = core::archive::platformGzip,
            .background = pool,
            .playerCallback =
                [this](const std::string& id, std::stop_token) {
                    calls.push_back("player " + id);
                    if (onPlayer)
                        onPlayer(id);
                },
            .io = main,
        });
        // Finishes the load, which is itself a job on main. Until it has run the list of states is
        // empty and install() finds no pack.
        main->runUntilIdle();
    }

    std::vector<AddOnState> states() { return installer->states().value(); }
    // An id that is not listed gives a default state instead of failing, so a check on a misspelt
    // id compares against defaults.
    AddOnState stateOf(const std::string& id) {
        for (const auto& state : states()) {
            if (state.id == id)
                return state;
        }
        return {};
    }
    std::vector<AddOnResult> results() { return installer->results().value(); }

    // An addon.json in the folder is what makes the load count a pack as installed; a folder
    // without one is taken for unfinished and cleared away.
    void installPack(const std::string& id) {
        storage->packFiles[id]["addon.json"] = bytesOf(R"({"id":")" + id + R"(","format":4,"version":"1"})");
    }
};

TEST_F(AddOnInstallerTest, TheLoadClearsUnfinishedFoldersAndListsEveryKnownPack) {
    installPack("bb");
    // A song without an addon.json is what an unpack that stopped halfway leaves behind.
    storage->packFiles["cc"]["nsf/half.nsf"] = bytesOf("NESM");
    start();
    EXPECT_EQ(states(), (std::vector<AddOnState>{::orv::services::addons::stateOf("aa", AddOnStatus::NOT_INSTALLED),
                                                 ::orv::services::addons::stateOf("bb", AddOnStatus::INSTALLED),
                                                 ::orv::services::addons::stateOf("cc", AddOnStatus::NOT_INSTALLED)}));
    EXPECT_FALSE(storage->hasPack("cc"));
    EXPECT_TRUE(log->lines().empty());
}

TEST_F(AddOnInstallerTest, AnUnreadableStorageAtStartIsLoggedAndEveryPackCanBeInstalled) {
    installPack("bb");
    // The folder of bb is there and complete, but the listing fails, so the load has to go on as
    // if nothing were installed.
    storage->failInstalled = true;
    start();
    EXPECT_EQ(stateOf("bb").status, AddOnStatus::NOT_INSTALLED);
    EXPECT_EQ(log->lines(),
              std::vector<std::string>{"error: Could not read the installed add-ons: the folder cannot be listed"});
}

TEST_F(AddOnInstallerTest, InstallChangesNothingForAnUnknownIdAnotherStatusOrBeforeTheLoad) {
    installPack("bb");
    start();
    const auto before = states();
    // Three calls that do not fit the status: an id that is not known, an install of a pack
    // already installed, and an uninstall of one that is not. None of them may change a state,
    // send a request or leave a result.
    installer->install("zz");
    installer->install("bb");
    installer->uninstall("aa");
    main->runUntilIdle();
    EXPECT_EQ(states(), before);
    EXPECT_TRUE(server->requests().empty());
    EXPECT_TRUE(results().empty());

    // Before the load has run the list is empty, and so nothing is found.
    auto early = std::make_unique<AddOnInstaller>(
        AddOnInstaller::Given{.storage = storage,
                              .downloader = std::make_shared<core::addons::AddOnDownloader>(server),
                              .indexUrl = INDEX,
                              .refreshCatalog = [](std::stop_token) {},
                              .appScope = scope.get(),
                              .log = log,
                              .knownPacks = known,
                              .gzip = core::archive::platformGzip,
                              .background = pool,
                              .playerCallback = [](const std::string&, std::stop_token) {},
                              .io = main});
    // The call is dropped, not kept for later: after the load aa is still not installed and the
    // server was not asked for anything.
    early->install("aa");
    EXPECT_TRUE(early->states().value().empty());
    main->runUntilIdle();
    EXPECT_EQ(early->states().value()[0].status, AddOnStatus::NOT_INSTALLED);
    EXPECT_TRUE(server->requests().empty());
}

TEST_F(AddOnInstallerTest, ThreeInstallsShowDownloadingAtOnceAndRunInTheOrderAsked) {
    start();
    installer->install("cc");
    installer->install("aa");
    installer->install("bb");
    // The status changes inside install() itself, before main is pumped, so packs waiting for
    // their turn already show as downloading.
    for (const auto& state : states())
        EXPECT_EQ(state.status, AddOnStatus::DOWNLOADING) << state.id;
    main->runUntilIdle();
    // Index and pack alternate because the jobs run one after another and each fetches the index
    // anew. The order is that of the calls, cc first, not that of the known packs.
    EXPECT_EQ(server->requests(),
              (std::vector<std::string>{INDEX, "https://packs.test/cc.zip", INDEX, "https://packs.test/aa.zip", INDEX,
                                        "https://packs.test/bb.zip"}));
    // The third field is a number that runs on over all packs in the order their jobs finish; the
    // last tells an uninstall from an install.
    EXPECT_EQ(results(),
              (std::vector<AddOnResult>{
                  {"cc", std::nullopt, 1, false}, {"aa", std::nullopt, 2, false}, {"bb", std::nullopt, 3, false}}));
    // The expected state names only the status and the size from the index, so an install that
    // succeeds must also put the downloaded bytes, the progress and the problem back to their
    // defaults.
    const Bytes pack = packFor("aa");
    EXPECT_EQ(
        stateOf("aa"),
        (AddOnState{.id = "aa", .status = AddOnStatus::INSTALLED, .bytes = static_cast<std::int64_t>(pack.size())}));
    EXPECT_TRUE(storage->downloads.empty()) << "the downloads are gone once unpacked";
    EXPECT_EQ(storage->pathsOf("aa"), (std::vector<std::string>{"addon.json", "nsf/Song.nsf"}));
    EXPECT_EQ(calls, (std::vector<std::string>{"refresh", "refresh", "refresh"}));
    EXPECT_EQ(log->lines(), (std::vector<std::string>{"info: Add-on cc 2.1 installed", "info: Add-on aa 2.1 installed",
                                                      "info: Add-on bb 2.1 installed"}));
}

TEST_F(AddOnInstallerTest, ResultsAreNumberedAcrossKindsDroppedWhenTheNextJobStartsAndAcknowledged) {
    start();
    installer->install("aa");
    main->runUntilIdle();
    installer->uninstall("aa");
    EXPECT_TRUE(results().empty()) << "the pack's earlier results go when the job starts";
    EXPECT_EQ(stateOf("aa").status, AddOnStatus::UNINSTALLING);
    main->runUntilIdle();
    // This is valid JSON but no index, so the install of bb fails before any pack is requested.
    setIndex("{}");
    installer->install("bb");
    main->runUntilIdle();
    // Installing aa had number 1, which is gone; its uninstall has 2 and the failed install of bb
    // has 3. Failures draw from the same count as successes.
    EXPECT_EQ(results(),
              (std::vector<AddOnResult>{{"aa", std::nullopt, 2, true}, {"bb", AddOnProblem::UNAVAILABLE, 3, false}}));
    EXPECT_EQ(stateOf("aa").status, AddOnStatus::NOT_INSTALLED);
    EXPECT_EQ(stateOf("bb").problem, AddOnProblem::UNAVAILABLE);

    // The number has to match, not just the id and the kind. A late acknowledgement of an older
    // result therefore cannot remove a newer one of the same pack.
    installer->acknowledge({"aa", std::nullopt, 1, true});
    EXPECT_EQ(results().size(), 2u) << "a result no longer listed changes nothing";
    installer->acknowledge({"aa", std::nullopt, 2, true});
    EXPECT_EQ(results(), (std::vector<AddOnResult>{{"bb", AddOnProblem::UNAVAILABLE, 3, false}}));
    // The uninstall tells the player before it refreshes the catalog, and the failed install of bb
    // adds no refresh.
    EXPECT_EQ(calls, (std::vector<std::string>{"refresh", "player aa", "refresh"}));
    const auto lines = log->lines();
    EXPECT_EQ(lines.back(), "warn: Add-on bb not installed (UNAVAILABLE): Not an add-on index");
}

TEST_F(AddOnInstallerTest, ACancelledInstallLeavesThePackNotInstalledWithoutAResult) {
    start();
    installer->install("aa");
    main->runUntilIdle();
    // The hook runs when the pack is requested but not yet answered, so the whole scope is
    // cancelled after the index was read and before a byte of bb has come.
    server->beforeAnswer = [this](const std::string& url) {
        if (url.ends_with("bb.zip"))
            scope->cancel();
    };
    installer->install("bb");
    main->runUntilIdle();
    // The finished result of aa survives the cancellation; only the job that was running ends
    // without one.
    EXPECT_EQ(results(), (std::vector<AddOnResult>{{"aa", std::nullopt, 1, false}}));
    EXPECT_EQ(stateOf("bb").status, AddOnStatus::NOT_INSTALLED);
    EXPECT_EQ(stateOf("bb").downloadedBytes, 0);
    EXPECT_EQ(stateOf("bb").problem, std::nullopt);
    EXPECT_EQ(log->lines().size(), 1u) << "a cancellation is not logged";
}

// Cancel on a downloading pack stops it where it is: the pack is not installed, without a result or a problem, what
// came is kept (the next install carries on from it), and the pack queued behind it goes on. A pack waiting for its
// turn is cancelled before it sends anything; cancel changes nothing for a pack that is not downloading.
TEST_F(AddOnInstallerTest, CancelStopsADownloadKeepsWhatCameAndLetsTheNextPackGoOn) {
    start();
    installer->cancel("aa");
    EXPECT_EQ(stateOf("aa").status, AddOnStatus::NOT_INSTALLED);
    // Small pieces make the download arrive in many appends, so that it can be stopped after the
    // first with only 16 bytes stored.
    server->pieceBytes = 16;
    bool cancelled = false;
    storage->onAppend = [&] {
        // std::exchange returns the old value, so only the first append gets past this line.
        // Without it the appends of bb, and those of the second install of aa, would cancel again.
        if (std::exchange(cancelled, true))
            return;
        // At this moment aa is downloading and cc is still waiting behind bb, so the two calls
        // cover a running and a queued pack.
        installer->cancel("aa");
        installer->cancel("cc");
    };
    installer->install("aa");
    installer->install("bb");
    installer->install("cc");
    main->runUntilIdle();
    EXPECT_EQ(stateOf("aa").status, AddOnStatus::NOT_INSTALLED);
    EXPECT_EQ(stateOf("aa").problem, std::nullopt);
    EXPECT_EQ(stateOf("cc").status, AddOnStatus::NOT_INSTALLED);
    EXPECT_EQ(stateOf("bb").status, AddOnStatus::INSTALLED);
    // The result of bb has number 1, so the cancelled install before it used up no number.
    EXPECT_EQ(results(), (std::vector<AddOnResult>{{"bb", std::nullopt, 1, false}}));
    EXPECT_EQ(storage->downloads["aa"].size(), 16u) << "the part stays for a resume";
    EXPECT_EQ(server->requests(),
              (std::vector<std::string>{INDEX, "https://packs.test/aa.zip", INDEX, "https://packs.test/bb.zip"}))
        << "the cancelled pack that waited asked for nothing";

    // The stored 16 bytes are not fetched again: the request for the pack asks for the rest,
    // starting at offset 16.
    installer->install("aa");
    main->runUntilIdle();
    EXPECT_EQ(stateOf("aa").status, AddOnStatus::INSTALLED);
    EXPECT_EQ(server->requests().back(), "https://packs.test/aa.zip from 16");
}

TEST_F(AddOnInstallerTest, FailuresBecomeProblemsAndTheirLogLines) {
    start();
    // The refresh comes after the files are in place, so its failure leaves a complete pack on
    // disk although the install reports a problem. An exception that carries no problem of its own
    // becomes DAMAGED and is logged as an error; one that does carry a problem is logged as a
    // warning.
    onRefresh = [] { throw std::runtime_error("catalog broke"); };
    installer->install("aa");
    main->runUntilIdle();
    EXPECT_EQ(results(), (std::vector<AddOnResult>{{"aa", AddOnProblem::DAMAGED, 1, false}}));
    EXPECT_EQ(log->lines(), std::vector<std::string>{"error: Add-on aa not installed: catalog broke"});
    EXPECT_TRUE(storage->hasPack("aa")) << "installed on disk; the next refresh finds it";

    installPack("bb");
    storage->failCheckUsable = true;
    // Cleared so that the next install can fail only because of the storage.
    onRefresh = {};
    installer->install("cc");
    main->runUntilIdle();
    EXPECT_EQ(stateOf("cc").problem, AddOnProblem::STORAGE_UNAVAILABLE);
    EXPECT_EQ(log->lines().back(),
              "warn: Add-on cc not installed (STORAGE_UNAVAILABLE): Storage: The add-on folder cannot be made");
}

TEST_F(AddOnInstallerTest, AnUninstallTellsThePlayerAndSucceedsThoughTheFolderStays) {
    installPack("bb");
    start();
    // Neither a player that throws nor a folder that cannot be deleted may stop the uninstall;
    // each only adds a warning, and the result still has no problem.
    onPlayer = [](const std::string&) { throw std::runtime_error("no player"); };
    storage->failDeletePack = true;
    installer->uninstall("bb");
    main->runUntilIdle();
    EXPECT_EQ(results(), (std::vector<AddOnResult>{{"bb", std::nullopt, 1, true}}));
    EXPECT_EQ(stateOf("bb").status, AddOnStatus::NOT_INSTALLED);
    EXPECT_EQ(log->lines(),
              (std::vector<std::string>{
                  "warn: Add-on bb: the player was not told it is going: std::runtime_error: no player",
                  "warn: Add-on bb is uninstalled, but not all its files are gone yet; the next start clears them "
                  "away: std::runtime_error: Device or resource busy",
                  "info: Add-on bb uninstalled"}));
    EXPECT_EQ(server->requests(), std::vector<std::string>{INDEX}) << "the sizes are looked up again";
    EXPECT_TRUE(storage->hasPack("bb"));

    // The next start clears the folder and lists the pack as not installed.
    storage->failDeletePack = false;
    // The folder is still there at this point, so the load has to treat it as a leftover and not
    // as an installed pack.
    start();
    EXPECT_FALSE(storage->hasPack("bb"));
    EXPECT_EQ(stateOf("bb").status, AddOnStatus::NOT_INSTALLED);
}

TEST_F(AddOnInstallerTest, AFailedUninstallKeepsThePackInstalled) {
    installPack("bb");
    start();
    // For an uninstall a failing refresh counts as the failure of the whole job, unlike a failing
    // player or a folder that stays: the pack returns to installed and carries the problem
    // NOT_REMOVED.
    onRefresh = [] { throw std::runtime_error("catalog broke"); };
    installer->uninstall("bb");
    main->runUntilIdle();
    EXPECT_EQ(results(), (std::vector<AddOnResult>{{"bb", AddOnProblem::NOT_REMOVED, 1, true}}));
    EXPECT_EQ(stateOf("bb").status, AddOnStatus::INSTALLED);
    EXPECT_EQ(stateOf("bb").problem, AddOnProblem::NOT_REMOVED);
    EXPECT_EQ(log->lines(), std::vector<std::string>{"error: Add-on bb not uninstalled: catalog broke"});
    // A failed uninstall does not look up the sizes, as a successful one does.
    EXPECT_EQ(server->requests(), std::vector<std::string>{});
}

TEST_F(AddOnInstallerTest, SizeLookups) {
    const Bytes pack = packFor("aa");
    // A second entry of an id counts for nothing, as for the install.
    setIndex(R"({"format":1,"addons":[)" + entryJson("aa", pack, 5000) + "," + entryJson("bb", pack) +
             R"(,{"id":"cc","version":"1","url":"x","bytes":0,"sha256":"s"},)" + entryJson("aa", Bytes(7), 9) + "," +
             entryJson("cc", Bytes(7)) + "]}");
    start();
    installer->lookUpSizes();
    installer->lookUpSizes();
    main->runUntilIdle();
    EXPECT_EQ(server->requests(), std::vector<std::string>{INDEX}) << "two lookups at once fetch once";
    const auto size = static_cast<std::int64_t>(pack.size());
    EXPECT_EQ(stateOf("aa").bytes, size);
    // The value comes from the first aa entry; the later one, with 7 bytes and an unpacked size of
    // 9, is passed over.
    EXPECT_EQ(stateOf("aa").installedBytes, 5000);
    EXPECT_EQ(stateOf("bb").bytes, size);
    EXPECT_EQ(stateOf("bb").installedBytes, std::nullopt);
    // The first cc entry is unusable but still counts as the entry for that id, so the valid one
    // behind it is not used.
    EXPECT_EQ(stateOf("cc").bytes, std::nullopt) << "bytes 0 leaves the sizes as they were, a later entry too";

    // With the index gone the server answers 404. A failed lookup is only an info line, sets no
    // problem and keeps the sizes read before.
    server->files.erase(INDEX);
    installer->lookUpSizes();
    main->runUntilIdle();
    EXPECT_EQ(log->lines(),
              std::vector<std::string>{"info: Add-on sizes not read (UNAVAILABLE): The add-on index answered 404"});
    EXPECT_EQ(stateOf("aa").bytes, size);
}

TEST_F(AddOnInstallerTest, NoSizeLookupWhenEveryPackIsInstalledOrThereIsNoAddress) {
    for (const auto& pack : known)
        installPack(pack.id);
    start();
    installer->lookUpSizes();
    main->runUntilIdle();
    EXPECT_TRUE(server->requests().empty());

    // An address of nothing but spaces counts as no address.
    indexUrl = "  ";
    start();
    // Compared with the count just before the call, not with zero, so jobs the scope may already
    // hold do not disturb the check.
    const std::size_t jobs = scope->activeJobCount();
    installer->lookUpSizes();
    EXPECT_EQ(scope->activeJobCount(), jobs) << "nothing launched";
}

// The steps of the pipeline, one by one.
class InstallPipelineTest : public ::testing::Test {
  protected:
    // The pipeline is built from all the members above it, and members are initialised in the
    // order they are declared, so it has to stay the last one.
    library::testing::MemoryAddOnStorage storage;
    std::shared_ptr<testing::FakePackServer> server = std::make_shared<testing::FakePackServer>();
    core::addons::AddOnDownloader downloader{server};
    library::testing::RecordingLog log;
    AddOnStates states;
    std::function<void(std::stop_token)> refresh = [](std::stop_token) {};
    std::string indexUrl = INDEX;
    // There is no dispatcher for background jobs here, which is enough because the tests of this
    // fixture check the room, download and verify but do not unpack.
    PackUnpacker unpacker{storage, core::archive::platformGzip, nullptr};
    InstallPipeline pipeline{{storage, downloader, indexUrl, refresh, log, states, unpacker}};

    // A single state, so the tests can read what was published from the first element of the list.
    void SetUp() override { states.set({AddOnState{.id = "aa", .status = AddOnStatus::DOWNLOADING}}); }

    // Gives an empty text when there is room, else the problem and its message. The held bytes are
    // a part of the download that is already stored, which lowers what is still needed.
    std::string roomFor(std::int64_t bytes, std::int64_t unpacked, std::int64_t free, std::int64_t held = 0) {
        storage.free = free;
        storage.downloads["aa"] = Bytes(static_cast<std::size_t>(held));
        try {
            pipeline.checkRoom(AddOnIndexEntry{.id = "aa", .bytes = bytes, .unpackedBytes = unpacked});
            return "";
        } catch (const AddOnException& refused) {
            return std::string(nameOf(refused.problem())) + ": " + refused.what();
        }
    }
};

TEST_F(InstallPipelineTest, TheRoomAPackNeeds) {
    EXPECT_EQ(InstallPipeline::neededBytes({.bytes = 10 * MiB, .unpackedBytes = 0}), 25 * MiB);
    EXPECT_EQ(InstallPipeline::neededBytes({.bytes = 10 * MiB, .unpackedBytes = 20 * MiB}), 32 * MiB);
    EXPECT_EQ(roomFor(10 * MiB, 0, 21 * MiB, 4 * MiB), "");
    EXPECT_EQ(roomFor(10 * MiB, 20 * MiB, 28 * MiB, 4 * MiB), "");
    // One byte below the limit is refused. The free space is shown rounded down, so 21 MiB less
    // one byte reads as 20 MB.
    EXPECT_EQ(roomFor(10 * MiB, 0, 21 * MiB - 1, 4 * MiB), "NO_SPACE: 21 MB needed, 20 MB free");
    EXPECT_EQ(roomFor(10 * MiB, 20 * MiB, 32 * MiB - 1), "NO_SPACE: 32 MB needed, 31 MB free");
    // The need is capped at the largest 64-bit value instead of overflowing to a negative one,
    // which would pass as enough room. With one byte less free it is refused, although both
    // figures round down to the same number of MB.
    EXPECT_EQ(roomFor(10 * MiB, std::int64_t{1} << 62, std::numeric_limits<std::int64_t>::max() - 1),
              "NO_SPACE: 8796093022207 MB needed, 8796093022207 MB free");
    EXPECT_EQ(roomFor(std::int64_t{1} << 62, 0, 0).substr(0, 9), "NO_SPACE:");
    // When the storage cannot tell how much is free, the pack is not refused.
    storage.free = std::nullopt;
    EXPECT_NO_THROW(pipeline.checkRoom({.id = "aa", .bytes = 10 * MiB}));
}

TEST_F(InstallPipelineTest, TheDownloadPublishesItsProgressInAboutTwoHundredStepsAndAlwaysTheLastByte) {
    // With one byte for each piece, every possible step is reached, so the number of distinct
    // values shows how wide the steps are.
    server->pieceBytes = 1;
    for (const std::int64_t size : {std::int64_t{150}, std::int64_t{1000}}) {
        SCOPED_TRACE(size);
        const Bytes pack(static_cast<std::size_t>(size), 7);
        server->files["https://packs.test/aa.zip"] = pack;
        // A part left from the round before would be resumed, and the count of steps would come
        // out wrong.
        storage.downloads.clear();
        std::set<std::int64_t> shown;
        storage.onAppend = [&] { shown.insert(states.value()[0].downloadedBytes); };
        pipeline.download({.id = "aa", .url = "https://packs.test/aa.zip", .bytes = size}, {});
        // The 150 appends can show 150 values at most, 0 to 149; the last one, 150, is read here
        // after the download, which makes 151. For 1000 bytes the step is 5, so 0, 5 and so on up
        // to 1000 gives 201.
        shown.insert(states.value()[0].downloadedBytes);
        EXPECT_EQ(states.value()[0].downloadedBytes, size);
        EXPECT_EQ(shown.size(), size == 150 ? 151u : 201u) << "step 1 below 200 bytes, else bytes / 200";
        EXPECT_EQ(storage.downloads["aa"], pack);
    }
}

TEST_F(InstallPipelineTest, VerifyRefusesADownloadThatIsLongerShorterOrAnotherAndDeletesIt) {
    const Bytes pack(MiB, 3);
    const std::string digest = platform::hash::Sha256::hex(pack);
    const AddOnIndexEntry entry{.id = "aa", .bytes = MiB, .sha256 = digest};
    // Puts the bytes into the storage as if they had just been downloaded and gives an empty text
    // when they pass, else the problem and its message.
    const auto verifyWith = [&](Bytes download, const AddOnIndexEntry& against) {
        storage.downloads["aa"] = std::move(download);
        InstallProgress progress(states, "aa");
        try {
            pipeline.verify(against, progress, {});
            return std::string();
        } catch (const AddOnException& refused) {
            return std::string(nameOf(refused.problem())) + ": " + refused.what();
        }
    };
    EXPECT_EQ(verifyWith(pack, entry), "");
    // Checking the download takes the first 15 percent of the install progress; the reading of a
    // tar.xz pack goes on from 0.15.
    EXPECT_EQ(states.value()[0].installProgress, 0.15f);
    Bytes longer = pack;
    longer.push_back(3);
    Bytes shorter(pack.begin(), pack.end() - 1);
    Bytes other = pack;
    // The length stays the same, so only the digest can tell this one from the real pack.
    other[5] = 4;
    for (Bytes bad : {longer, shorter, other}) {
        EXPECT_EQ(verifyWith(bad, entry), "DAMAGED: The download of aa is not the pack the index describes");
        // The file has to go, or the next install would find it and build on bytes already known
        // to be wrong.
        EXPECT_FALSE(storage.downloads.contains("aa"));
    }
}

// A body longer than the index promised is not the pack: its part is deleted, so the next try asks for the whole
// file again instead of failing on what was left.
TEST_F(InstallPipelineTest, ABodyLongerThanPromisedLeavesNoPartBehind) {
    const Bytes pack(100, 5);
    // The pieces end at 30, 60, 90 and 100 bytes, so the body goes past the promised 90 only with
    // its last piece, after a full 90 bytes have arrived.
    server->pieceBytes = 30;
    server->files["https://packs.test/aa.zip"] = pack;
    const AddOnIndexEntry entry{.id = "aa", .url = "https://packs.test/aa.zip", .bytes = 90};
    try {
        pipeline.download(entry, {});
        ADD_FAILURE() << "a longer body went through";
    } catch (const AddOnException& refused) {
        EXPECT_EQ(refused.problem(), AddOnProblem::DAMAGED);
    }
    EXPECT_FALSE(storage.downloads.contains("aa"));

    server->files["https://packs.test/aa.zip"] = Bytes(90, 5);
    pipeline.download(entry, {});
    EXPECT_EQ(storage.downloads["aa"], Bytes(90, 5));
    // A resumed request would end in "from" and an offset, as in the cancel test; the bare address
    // shows that nothing was left to resume.
    EXPECT_EQ(server->requests().back(), "https://packs.test/aa.zip") << "from its start";
}

// A clock that moves with the bytes as they arrive, so a download goes exactly at the rate asked.
class ClockOfBytes final : public concurrent::Clock {
  public:
    explicit ClockOfBytes(std::int64_t bytesPerSecond) : bytesPerSecond_(bytesPerSecond) {}
    // At 1000 bytes per second, 100 bytes received put the clock at 100 ms; at 10 bytes per second
    // the same 100 bytes put it at 10000 ms.
    std::int64_t nowMs() const override { return received * 1000 / bytesPerSecond_; }
    // Atomic, so the time may be read on another thread than the one that counts the bytes.
    std::atomic<std::int64_t> received = 0;

  private:
    std::int64_t bytesPerSecond_;
};

// The rate floor's edge, the pack arriving in pieces of 100 bytes: above the floor a download goes through, below it
// stops as too slow once a window is over, and what came stays for the next try.
TEST_F(InstallPipelineTest, TheRateFloorLetsThroughWhatKeepsToItAndStopsWhatFallsBelow) {
    const Bytes pack(5000, 9);
    server->files["https://packs.test/aa.zip"] = pack;
    server->pieceBytes = 100;
    const AddOnIndexEntry entry{.id = "aa", .url = "https://packs.test/aa.zip", .bytes = 5000};
    struct Case {
        std::int64_t bytesPerSecond;
        bool stops;
    };
    // The floor is 1024 bytes per second over windows of 1000 ms. At 1100 a window brings about
    // 1100 bytes and passes; at 1000 it brings about 1000, just too few. At 10 the first piece
    // alone takes ten windows.
    for (const Case& c : {Case{1100, false}, Case{4096, false}, Case{1000, true}, Case{10, true}}) {
        SCOPED_TRACE(c.bytesPerSecond);
        storage.downloads.clear();
        const auto clock = std::make_shared<ClockOfBytes>(c.bytesPerSecond);
        const core::addons::AddOnDownloader floored(server,
                                                    {.minBytesPerSecond = 1024, .windowMs = 1000, .clock = clock});
        InstallPipeline slow{{storage, floored, indexUrl, refresh, log, states, unpacker}};
        // Each append moves the clock on by the time 100 bytes take at the rate of the case, so no
        // real time passes and the outcome does not depend on the speed of the machine.
        storage.onAppend = [&] { clock->received = static_cast<std::int64_t>(storage.downloads["aa"].size()) + 100; };
        try {
            slow.download(entry, {});
            EXPECT_FALSE(c.stops) << "it went through";
            EXPECT_EQ(storage.downloads["aa"], pack);
        } catch (const AddOnException& stopped) {
            EXPECT_TRUE(c.stops) << stopped.what();
            EXPECT_EQ(stopped.problem(), AddOnProblem::TOO_SLOW);
            EXPECT_TRUE(std::string(stopped.what()).starts_with("The connection is too slow: ")) << stopped.what();
            EXPECT_GE(storage.downloads["aa"].size(), 100u) << "kept for the next try";
            // The stop has to come while the pack is still incomplete, and the bytes that came
            // before it stay in the storage.
            EXPECT_LT(storage.downloads["aa"].size(), pack.size());
        }
    }
    // The hook refers to the clock of the loop, which no longer exists here, so it must not be
    // called again.
    storage.onAppend = nullptr;
}

TEST(InstallerHelpers, ProgressGoesForwardInTwoHundredSteps) {
    AddOnStates states;
    states.set({AddOnState{.id = "aa"}});
    InstallProgress progress(states, "aa");
    const auto shown = [&] { return states.value()[0].installProgress; };
    // A step is 1/200, that is 0.005, so 0.0049 is still step 0 and nothing is published. NaN is
    // ignored as well, instead of being turned into a step.
    progress.show(0.0049);
    EXPECT_EQ(shown(), std::nullopt);
    progress.show(std::nan(""));
    EXPECT_EQ(shown(), std::nullopt);
    progress.show(0.5);
    EXPECT_EQ(shown(), 0.5f);
    // A lower value than the one shown is ignored, so the bar does not move back; 1.7 below is cut
    // to 1.
    progress.show(0.3);
    EXPECT_EQ(shown(), 0.5f);
    progress.show(1.7);
    EXPECT_EQ(shown(), 1.0f);
    InstallProgress fresh(states, "aa");
    // The state shows 1 already, so it is reset first; otherwise the check would pass even if the
    // new progress published nothing.
    states.set({AddOnState{.id = "aa"}});
    fresh.show(1.0);
    EXPECT_EQ(shown(), 1.0f);
}

TEST(InstallerHelpers, GuardKeepsProblemsAndCancellationsAndWrapsTheRest) {
    // Its problem differs from the one given to guard(), so the check below can tell an exception
    // passed on unchanged from one wrapped anew.
    const AddOnException own(AddOnProblem::INTERRUPTED, "mine");
    try {
        guard(AddOnProblem::NO_SPACE, [&] { throw own; });
    } catch (const AddOnException& e) {
        EXPECT_EQ(e.problem(), AddOnProblem::INTERRUPTED);
        EXPECT_STREQ(e.what(), "mine");
    }
    EXPECT_THROW(guard(AddOnProblem::NO_SPACE, [] { throw concurrent::CancelledError{}; }), concurrent::CancelledError);
    // Any other exception becomes an AddOnException with the problem given to guard(), its message
    // behind "Storage: " and the original kept as the cause. An empty message reads as "null".
    for (const auto& [text, expected] :
         std::vector<std::pair<std::string, std::string>>{{"disk full", "Storage: disk full"}, {"", "Storage: null"}}) {
        try {
            const std::string message = text;
            guard(AddOnProblem::NO_SPACE, [&] { throw std::runtime_error(message); });
            ADD_FAILURE();
        } catch (const AddOnException& e) {
            EXPECT_EQ(e.problem(), AddOnProblem::NO_SPACE);
            EXPECT_EQ(e.what(), expected);
            EXPECT_TRUE(e.cause());
        }
    }
    // When nothing is thrown, the result of the callable comes back as it is.
    EXPECT_EQ(guard(AddOnProblem::NO_SPACE, [] { return 5; }), 5);
}

TEST(InstallerHelpers, SizesOfAnEntry) {
    const AddOnState state{.id = "aa", .bytes = 1, .installedBytes = 2, .downloadedBytes = 3};
    // An unpacked size of 0 clears the installed size of 2 instead of keeping it, since the old
    // value need not fit the new entry. The downloaded bytes are not a size of the entry and stay
    // at 3.
    EXPECT_EQ(AddOnStates::withSizesOf(state, {.bytes = 10, .unpackedBytes = 0}),
              (AddOnState{.id = "aa", .bytes = 10, .downloadedBytes = 3}));
    EXPECT_EQ(AddOnStates::withSizesOf(state, {.bytes = 10, .unpackedBytes = 20}),
              (AddOnState{.id = "aa", .bytes = 10, .installedBytes = 20, .downloadedBytes = 3}));
    AddOnStates states;
    states.set({state});
    // No state has this id, so the change is not applied and the list stays as it was; no new
    // state is added either.
    states.change("zz", [](AddOnState changed) {
        changed.bytes = 99;
        return changed;
    });
    EXPECT_EQ(states.value(), std::vector<AddOnState>{state});
}

}  // namespace
}  // namespace orv::services::addons
