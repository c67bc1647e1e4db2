// An imported NSF gets its title picture: the real library store, catalog seeder and catalog.db in a temporary
// folder, the desktop's picture folder, the real preference file, and a loopback HTTPS server serving the picture.
#include "core/addons/AddOnsHttpClient.hpp"
#include "core/catalogdata/CatalogSeeder.hpp"
#include "core/catalogdata/RoomCatalogRepository.hpp"
#include "core/database/CatalogDatabase.hpp"
#include "linux/LinuxAddOnStorage.hpp"
#include "linux/LinuxBundledMusic.hpp"
#include "linux/LinuxFetchedPictures.hpp"
#include "linux/LinuxMusicFolder.hpp"
#include "platform/concurrent/CancelledJobs.hpp"
#include "platform/concurrent/ThreadPool.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "playback/decoders/DecoderChain.hpp"
#include "services/library/CatalogRefresher.hpp"
#include "services/library/DecoderProbe.hpp"
#include "services/library/LibraryArtwork.hpp"
#include "services/library/LibrarySoundtrackStore.hpp"
#include "services/library/tests/RecordingLog.hpp"
#include "services/pictures/PictureFetcher.hpp"
#include "shared/music/NsfMaker.hpp"
#include "testing/TempDir.hpp"
#include "testing/WaitUntil.hpp"
#include "testing/http/LoopbackHttpsServer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace orv::linux {
namespace {

namespace concurrent = platform::concurrent;
using core::model::Game;
using orv::testing::http::LoopbackHttpsServer;

// The only folder the finder's callback below answers for; a lookup in any other folder gets no
// list.
const std::string NES = "Nintendo_-_Nintendo_Entertainment_System";
// Stands on the first line of the served list and is passed to addressOf for the server's reply.
// The two must agree, or the fetcher would ask for a path the server does not serve.
const std::string REVISION = "89abcdef0123456789abcdef0123456789abcdef";

// A list that never comes fails with the log instead of hanging.
using orv::testing::HANG_GUARD;

// Looks the game up by title, because its id is only known once the seeder has made it. Gives a
// copy, so the result stays valid after the caller lets go of the lock on the list.
std::optional<Game> questIn(const std::vector<Game>& games) {
    for (const auto& game : games) {
        if (game.title == "Alpha Quest")
            return game;
    }
    return std::nullopt;
}

// The test runs the whole path: the file enters the catalog without artwork, the fetcher downloads
// and stores a picture, its refresh seeds the catalog again, and the repository's flow hands over
// a list with the artwork set. Switching the preference off then runs the same path backwards.
TEST(PicturesEndToEndTest, AnImportedGameGetsItsTitlePictureAndLosesItWhenSwitchedOff) {
    orv::testing::TempDir dir;
    const auto files = std::make_shared<platform::files::PosixFileSystem>();
    const auto music = std::make_shared<LinuxMusicFolder>(dir / "imported-music", files);
    const auto pictures = std::make_shared<LinuxFetchedPictures>(dir / "fetched-artwork", files);
    const auto addOns = std::make_shared<LinuxAddOnStorage>(
        dir / "add-ons", dir / "add-on-downloads", [] { return std::optional<std::int64_t>(); }, files);
    // The store gets the same `pictures` object as the fetcher below, so a refresh sees what the
    // fetcher has written or removed.
    const auto store = std::make_shared<services::library::LibrarySoundtrackStore>(
        std::make_shared<LinuxBundledMusic>(dir / "bundle", "test", files), music, addOns, pictures);
    const auto database = core::database::createCatalogDatabase(dir / "catalog.db");
    const auto decoders = playback::decoders::makeDecoderChain();
    const auto log = std::make_shared<services::library::testing::RecordingLog>();
    const auto refresher = std::make_shared<services::library::CatalogRefresher>(
        std::make_shared<core::catalogdata::CatalogSeeder>(
            database, store, services::library::probeInspector([decoders](std::span<const std::uint8_t> bytes) {
                return decoders->probe(bytes);
            })),
        log);
    // With "en" the fetcher takes the (USA) name of a title, not the (Japan) one.
    const concurrent::MutableStateFlow<std::string> language{"en"};
    const auto repository =
        core::catalogdata::createCatalogRepository(database, language, concurrent::Dispatchers::background());
    const auto preferences =
        core::preferences::createPreferencesRepository((dir / "orveltide.preferences_pb").string());

    // The user's file, in the catalog as a game of its own.
    music->put("quest.nsf", orv::shared::music::makeNsf({.title = "Alpha Quest"}));
    // Called by hand, since the fetcher that refreshes later does not exist yet. Without it the
    // game would not be in the catalog for the first wait.
    refresher->refresh();

    LoopbackHttpsServer server;
    // A list is the revision, then one name a line. The Japanese name comes first, so simply
    // taking the first match would ask for a path that has no reply here.
    const auto finder = std::make_shared<services::pictures::TitleScreenFinder>(
        [](const std::string& folder, std::stop_token) -> std::optional<std::string> {
            if (folder != NES)
                return std::nullopt;
            return REVISION + "\nAlpha Quest (Japan)\nAlpha Quest (USA)\n";
        },
        server.url("/"));
    const std::string served = std::string("\x89PNG\r\n\x1A\n", 8) + "the title screen";
    // The finder gives a whole address and the server wants a path, so the server's own prefix is
    // cut off.
    server.reply(finder->addressOf(NES, REVISION, "Alpha Quest (USA)").substr(server.url("").size()), {.body = served});

    // The catalog's newest list of games, as its flow hands it over; each list wakes the waits below.
    std::mutex mutex;
    std::condition_variable listed;
    std::vector<Game> games;
    // The collector runs on the io pool, so `games` is only touched under the mutex. `watch` is
    // declared after the mutex, the condition and the list, and so is destroyed before them.
    const auto watch = repository->observeGames().collect(concurrent::Dispatchers::io(), [&](const auto& latest) {
        {
            const std::lock_guard lock(mutex);
            games = *latest;
        }
        // Notified after the lock is released, so that a woken wait can take it at once.
        listed.notify_all();
    });
    auto quest = [&]() -> std::optional<Game> {
        const std::lock_guard lock(mutex);
        return questIn(games);
    };
    // Waits for a list in which the imported game is as `wanted` says.
    auto listedWith = [&](const std::function<bool(const std::optional<Game>&)>& wanted) {
        std::unique_lock lock(mutex);
        // The condition is checked before the first sleep, so a list that came earlier counts too.
        // When time runs out this gives false and the assertion fails.
        return listed.wait_for(lock, HANG_GUARD, [&] { return wanted(questIn(games)); });
    };
    // Has to hold before quest() is dereferenced below.
    ASSERT_TRUE(listedWith([](const auto& game) { return game.has_value(); }));
    const std::string id = quest()->id;
    ASSERT_TRUE(id.starts_with("local-")) << id;
    EXPECT_EQ(quest()->artwork, std::nullopt);

    // Declared before the fetcher, which keeps a pointer to it, so it outlives the fetcher.
    concurrent::Scope scope{"app", concurrent::Dispatchers::background()};
    // Made only after the check that the game has no artwork; an earlier start could set the
    // artwork first.
    services::pictures::PictureFetcher fetcher{{
        .catalog = repository,
        .preferences = preferences,
        .pictures = pictures,
        .finder = finder,
        .unmatched = std::make_shared<services::pictures::UnmatchedTitles>(
            files, [&dir] { return dir / "unmatched-titles.txt"; }),
        .downloader = std::make_shared<services::pictures::PictureDownloader>(
            core::addons::addOnsHttpClient(30'000, {.trustedCertificatesPem = LoopbackHttpsServer::authorityPem()})),
        .language = language,
        .refresh = [refresher](std::stop_token stop) { refresher->refresh(stop); },
        .log = log,
        .scope = &scope,
        .io = concurrent::Dispatchers::io(),
    }};

    const std::string location = "fetched:" + id + ".png";
    // The list is awaited, not the log: the artwork shows only once the picture is stored and the
    // catalog refreshed.
    ASSERT_TRUE(listedWith([&](const auto& game) { return game && game->artwork == location; }))
        << ::testing::PrintToString(log->lines());
    EXPECT_EQ(server.requests().size(), 1u);
    // The first source gives nothing, so the bytes compared below have to come from the picture
    // folder.
    services::library::LibraryArtwork artwork{
        [](const std::string&) { return std::optional<std::vector<std::uint8_t>>(); }, addOns, pictures};
    EXPECT_EQ(artwork.load(location), std::vector<std::uint8_t>(served.begin(), served.end()));
    const auto lines = log->lines();
    // Looked for without a wait, so the line must be logged before the refresh that lists the
    // artwork.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "info: Pictures for added games: 1 found"), lines.end());

    // Switched off: the file goes, and the refresh takes the artwork away.
    preferences->setFetchPictures(false);
    // The game itself must still be listed; only its artwork may go.
    ASSERT_TRUE(listedWith([](const auto& game) { return game && !game->artwork; }));
    // Also without a wait: the files must be gone before the refresh that clears the artwork.
    EXPECT_TRUE(pictures->list().empty());
    EXPECT_EQ(artwork.load(location), std::nullopt);
    EXPECT_EQ(server.requests().size(), 1u);

    scope.cancel();
    // Cancelling only asks the jobs to stop. Waiting keeps them from using the fetcher and the
    // other locals while these are destroyed.
    concurrent::waitForJobs(scope);
}

}  // namespace
}  // namespace orv::linux
