// The core entry object over a temporary home, the build's bundle, SDL's dummy audio and a session bus of the
// test's own.
#include "host/entry/OrveltideLinux.hpp"
#include "host/entry/tests/TestCore.hpp"
#include "testing/DamagedFiles.hpp"
#include "testing/ReadDatabase.hpp"
#include "testing/WaitUntil.hpp"

#include "core/addons/AddOnIndexAddress.hpp"
#include "design/component/Emblem.hpp"
#include "platform/errors/StateError.hpp"
#include "platform/portal/FileAddress.hpp"
#include "playback/mpris/MprisService.hpp"
#include "shared/music/NsfMaker.hpp"
#include "testing/RecordingLog.hpp"
#include "testing/TempDir.hpp"
#include "ui/graphics/Canvas.hpp"
#include "ui/image/ImageDecoder.hpp"
#include "ui/layout/DrawScope.hpp"
#include "ui/semantics/SemanticsNode.hpp"
#include "ui/test/ComposeTester.hpp"

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>
#include <sdbus-c++/sdbus-c++.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace orv::host::entry {
namespace {

namespace fs = std::filesystem;
using platform::concurrent::MainDispatcher;

class OrveltideLinuxTest : public ::testing::Test {
  protected:
    orv::testing::TempDir home;
    orv::testing::PostSignal posts;
    std::shared_ptr<MainDispatcher> main = orv::testing::pumpedMain(posts);
    std::unique_ptr<OrveltideLinux> core;
    std::vector<PublishedQuickActions> published;
    std::vector<bool> collected;
    std::vector<std::string> recorded;

    void SetUp() override {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        core = std::make_unique<OrveltideLinux>(testing::testCoreOptions(home.path(), main));
    }
    void TearDown() override {
        core.reset();
        main->runUntilIdle();
    }

    HostCallbacks callbacks() {
        return {
            .publishQuickActions = [this](const PublishedQuickActions& list) { published.push_back(list); },
            .collectCrashReports = [this](bool enabled) { collected.push_back(enabled); },
            .recordCrashReport = [this](const std::string& text) { recorded.push_back(text); },
        };
    }

    // Runs the main thread's tasks until `done` holds, waking at each post; false once HANG_GUARD has passed.
    template <typename F>
    bool pumpUntil(F done) {
        return orv::testing::pumpUntil(
            posts, [this] { main->runUntilIdle(); }, done);
    }
};

TEST_F(OrveltideLinuxTest, BeforeStartThereIsNoRootButTabsAreRequested) {
    try {
        core->rootContent();
        FAIL() << "a root without a core";
    } catch (const platform::errors::StateError& error) {
        EXPECT_STREQ(error.what(), "OrveltideLinux.start comes first");
    }
    EXPECT_TRUE(core->quickAction("com.morvane.orveltide.tab.tracks"));
    EXPECT_EQ(core->requestedTab().peek(), QuickAction::TRACKS);
    EXPECT_TRUE(core->quickAction("com.morvane.orveltide.play")) << "known, though nothing plays yet";
}

TEST_F(OrveltideLinuxTest, StartReadsNothingOnTheMainThreadAndASecondStartIsInert) {
    core->start(callbacks());
    // The user's database is opened by its first query, on the IO pool, never by start.
    EXPECT_FALSE(fs::exists(home / "app/user.db"));
    int secondCalls = 0;
    core->start({.publishQuickActions = [&](const PublishedQuickActions&) { ++secondCalls; },
                 .collectCrashReports = [&](bool) { ++secondCalls; },
                 .recordCrashReport = [&](const std::string&) { ++secondCalls; }});
    ASSERT_TRUE(pumpUntil([&] { return !published.empty() && !collected.empty(); }));
    main->runUntilIdle();
    EXPECT_EQ(secondCalls, 0);
    EXPECT_EQ(published.size(), 1u) << "one publisher";
}

TEST_F(OrveltideLinuxTest, AHostThatDefersTheCatalogRefreshStartsItWhenItSays) {
    auto log = std::make_shared<orv::testing::RecordingLog>();
    auto options = testing::testCoreOptions(home.path(), main);
    options.log = log;
    core = std::make_unique<OrveltideLinux>(std::move(options));
    auto seeded = [&] {
        auto lines = log->lines();
        return std::any_of(lines.begin(), lines.end(),
                           [](const std::string& line) { return line.find("Catalog seeded") != std::string::npos; });
    };
    std::vector<std::function<void()>> handed;
    HostCallbacks deferring = callbacks();
    deferring.deferRefresh = [&](std::function<void()> start) { handed.push_back(std::move(start)); };
    core->start(std::move(deferring));
    ASSERT_EQ(handed.size(), 1u);
    // Everything else start set going has run; the catalog has not been refreshed.
    ASSERT_TRUE(pumpUntil([&] { return !published.empty() && !collected.empty(); }));
    EXPECT_FALSE(seeded());
    handed.front()();
    EXPECT_TRUE(pumpUntil(seeded));
}

// catalog.db damaged where nothing the start reads goes (the page of its tracks): the check that follows the first
// frame finds it, one warning says so, and the catalog is made anew and rebuilt, its tracks readable again. A sound
// catalog passes the check without a word.
TEST_F(OrveltideLinuxTest, TheStartFindsACatalogDamagedWhereNothingReadsAndRebuildsIt) {
    const auto startWith = [&](const std::shared_ptr<orv::testing::RecordingLog>& log) {
        auto options = testing::testCoreOptions(home.path(), main);
        options.log = log;
        core = std::make_unique<OrveltideLinux>(std::move(options));
        std::function<void()> afterFirstFrame;
        HostCallbacks deferring = callbacks();
        deferring.deferRefresh = [&](std::function<void()> start) { afterFirstFrame = std::move(start); };
        core->start(std::move(deferring));
        ASSERT_TRUE(afterFirstFrame);
        afterFirstFrame();
        ASSERT_TRUE(pumpUntil([&] {
            const auto lines = log->lines();
            return std::any_of(lines.begin(), lines.end(),
                               [](const std::string& line) { return line.starts_with("info: Catalog seeded"); });
        }));
        // Its jobs, the check among them, end with the core; a run of an observed query it left on the pools ends
        // before the file is looked at, and with it the last connection to the file.
        core.reset();
        ASSERT_TRUE(orv::testing::settle(
            *main, {*platform::concurrent::Dispatchers::io(), *platform::concurrent::Dispatchers::background()}));
    };
    const auto saying = [](const std::shared_ptr<orv::testing::RecordingLog>& log, std::string_view beginning) {
        const auto lines = log->lines();
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& line) { return line.starts_with(beginning); });
    };
    const fs::path catalogFile = home / "app/catalog.db";
    const auto sound = std::make_shared<orv::testing::RecordingLog>();
    startWith(sound);
    EXPECT_EQ(saying(sound, "warn: catalog.db"), 0) << ::testing::PrintToString(sound->lines());
    ASSERT_FALSE(fs::exists(catalogFile.string() + "-wal")) << "the last connection checkpoints";
    std::int64_t tracks = 0;
    std::uint32_t trackPage = 0;
    {
        SQLite::Database catalog = orv::testing::openForReading(catalogFile);
        tracks = catalog.execAndGet("SELECT COUNT(*) FROM track").getInt64();
        trackPage = static_cast<std::uint32_t>(
            catalog.execAndGet("SELECT rootpage FROM sqlite_master WHERE name = 'track'").getInt64());
    }
    ASSERT_GT(tracks, 0) << "the bundle's tunes";
    orv::testing::damage(catalogFile, orv::testing::Damage::PAGES_OVERWRITTEN, trackPage, trackPage);

    const auto damaged = std::make_shared<orv::testing::RecordingLog>();
    startWith(damaged);
    EXPECT_EQ(saying(damaged, "warn: catalog.db is damaged (it fails SQLite's quick check)"), 1)
        << ::testing::PrintToString(damaged->lines());
    EXPECT_EQ(saying(damaged, "info: Catalog seeded"), 1) << ::testing::PrintToString(damaged->lines());
    SQLite::Database rebuilt = orv::testing::openForReading(catalogFile);
    EXPECT_EQ(rebuilt.execAndGet("PRAGMA integrity_check").getString(), "ok");
    EXPECT_EQ(rebuilt.execAndGet("SELECT COUNT(*) FROM track").getInt64(), tracks);
    EXPECT_EQ(rebuilt.execAndGet("SELECT COUNT(*) FROM catalog_meta WHERE key = 'seed_in_progress'").getInt(), 0);
}

// A kept queue outlives a catalog.db damaged in any of the ways a disk or a cut copy damages it, found at the
// open, by a read (the restore's own, the library's), by the check after the first frame or by the refresh: once
// the rebuilt catalog holds its tracks, the same session has the queue back, its current item where it was. Each
// kind of damage is met several times, since the finding races the restore's lookup.
TEST_F(OrveltideLinuxTest, AKeptQueueComesBackInTheSameSessionAfterTheCatalogIsRebuiltForDamage) {
    const fs::path catalogFile = home / "app/catalog.db";
    const fs::path queueFile = home / "app/playback-queue.txt";
    const auto seededIn = [](const std::shared_ptr<orv::testing::RecordingLog>& log) {
        const auto lines = log->lines();
        return std::any_of(lines.begin(), lines.end(),
                           [](const std::string& line) { return line.starts_with("info: Catalog seeded"); });
    };
    // The core over `at` with the refresh deferred to after the first frame, as the host does, and the home screen
    // drawn.
    const auto startWith = [&](const std::shared_ptr<orv::testing::RecordingLog>& log, const fs::path& at) {
        auto options = testing::testCoreOptions(at, main);
        options.log = log;
        core = std::make_unique<OrveltideLinux>(std::move(options));
        std::function<void()> afterFirstFrame;
        HostCallbacks deferring = callbacks();
        deferring.deferRefresh = [&](std::function<void()> start) { afterFirstFrame = std::move(start); };
        core->start(std::move(deferring));
        auto tester = std::make_unique<ui::test::ComposeTester>();
        tester->setContent(core->rootContent());
        tester->waitForIdle();
        afterFirstFrame();
        return tester;
    };
    // The core's jobs end with it; what it left on the pools (an observed query's run, the check) ends too, and
    // with it the last connection to its files.
    const auto stop = [&](std::unique_ptr<ui::test::ComposeTester>& tester) {
        tester.reset();
        core.reset();
        return orv::testing::settle(
            *main, {*platform::concurrent::Dispatchers::io(), *platform::concurrent::Dispatchers::background()});
    };

    // A first launch builds the catalog; a queue of three of its tracks, the second current, is kept.
    std::vector<std::string> ids;
    {
        const auto log = std::make_shared<orv::testing::RecordingLog>();
        auto tester = startWith(log, home.path());
        ASSERT_TRUE(pumpUntil([&] { return seededIn(log); }));
        {
            SQLite::Database catalog = orv::testing::openForReading(catalogFile);
            SQLite::Statement query(catalog, "SELECT id FROM track ORDER BY id LIMIT 3");
            while (query.executeStep())
                ids.push_back(query.getColumn(0).getString());
        }
        ASSERT_EQ(ids.size(), 3u);
        std::vector<playback::api::PlaybackItem> items;
        for (const auto& id : ids)
            items.push_back({.id = id, .metadata = {}});
        core->services().playbackController()->setQueue(items, 1, false);
        ASSERT_TRUE(pumpUntil([&] {
            std::ifstream in(queueFile);
            std::stringstream text;
            text << in.rdbuf();
            return text.str() == "Orveltide queue 1\n1\n" + ids[0] + "\n" + ids[1] + "\n" + ids[2] + "\n";
        }));
        ASSERT_TRUE(stop(tester));
    }
    // The built catalog as one file, whatever its log still holds.
    const fs::path sound = home / "sound-catalog.db";
    orv::testing::openForReading(catalogFile).exec("VACUUM INTO '" + sound.string() + "'");
    std::uint32_t trackPage = 0;
    std::uint32_t pages = 0;
    {
        SQLite::Database catalog = orv::testing::openForReading(sound);
        trackPage = static_cast<std::uint32_t>(
            catalog.execAndGet("SELECT rootpage FROM sqlite_master WHERE name = 'track'").getInt64());
        pages = static_cast<std::uint32_t>(catalog.execAndGet("PRAGMA page_count").getInt64());
    }
    ASSERT_GT(pages, 4u);

    struct Case {
        const char* name;
        orv::testing::Damage how;
        std::uint32_t first;
        std::uint32_t last;
    };
    const Case cases[] = {
        {"header", orv::testing::Damage::BAD_HEADER, 0, 0},
        {"cut file", orv::testing::Damage::CUT_SHORT, pages / 2, 0},
        {"garbage", orv::testing::Damage::PAGES_OVERWRITTEN, 2, pages},
        {"the only track page", orv::testing::Damage::PAGES_OVERWRITTEN, trackPage, trackPage},
    };
    constexpr int ROUNDS = 6;
    for (const Case& damage : cases) {
        for (int round = 0; round < ROUNDS; ++round) {
            SCOPED_TRACE(std::string(damage.name) + ", round " + std::to_string(round));
            // A home of its own for each start, so that nothing of the one before reaches its files.
            orv::testing::TempDir again;
            const fs::path damaged = again / "app/catalog.db";
            fs::create_directories(again / "app");
            fs::copy_file(sound, damaged);
            fs::copy_file(queueFile, again / "app/playback-queue.txt");
            orv::testing::damage(damaged, damage.how, damage.first, damage.last);
            const auto log = std::make_shared<orv::testing::RecordingLog>();
            auto tester = startWith(log, again.path());
            auto controller = core->services().playbackController();
            const auto queued = [&] {
                std::vector<std::string> shown;
                for (const auto& item : controller->state().value().queue)
                    shown.push_back(item.id);
                return shown;
            };
            // The main thread's clock goes on as it pumps, so a lookup that failed is tried again after its delay.
            const bool back = pumpUntil([&] {
                tester->waitForIdle();
                main->advanceTimeBy(100);
                return seededIn(log) && queued() == ids;
            });
            EXPECT_TRUE(back) << ::testing::PrintToString(queued()) << ::testing::PrintToString(log->lines());
            EXPECT_EQ(controller->state().value().currentIndex, 1);
            const auto lines = log->lines();
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
                return line.starts_with("warn: catalog.db is damaged");
            })) << ::testing::PrintToString(lines);
            ASSERT_TRUE(stop(tester));
            if (!back)
                return;
        }
    }
}

TEST_F(OrveltideLinuxTest, ShortcutsArePublishedInOrderAndAgainInTheNewLanguage) {
    core->start(callbacks());
    ASSERT_TRUE(pumpUntil([&] { return published.size() == 1; }));
    const PublishedQuickActions english = {
        {"com.morvane.orveltide.play", "Play", "play.fill"},
        {"com.morvane.orveltide.tab.consoles", "Consoles", "gamecontroller.fill"},
        {"com.morvane.orveltide.tab.games", "Games", "square.grid.2x2.fill"},
        {"com.morvane.orveltide.tab.tracks", "Tracks", "music.note"},
    };
    EXPECT_EQ(published[0], english);

    core->services().preferencesRepository()->setLanguageTag(std::string("de"));
    ASSERT_TRUE(pumpUntil([&] { return published.size() == 2; }));
    std::vector<std::string> titles;
    for (const auto& entry : published[1])
        titles.push_back(entry[1]);
    EXPECT_EQ(titles, (std::vector<std::string>{"Abspielen", "Konsolen", "Spiele", "Titel"}));
}

TEST_F(OrveltideLinuxTest, ConsentIsMirroredOncePerChange) {
    core->start(callbacks());
    ASSERT_TRUE(pumpUntil([&] { return !collected.empty(); }));
    EXPECT_EQ(collected, std::vector<bool>{true}) << "the default consent, once the preferences are read";

    auto preferences = core->services().preferencesRepository();
    preferences->setCrashReporting(false);
    ASSERT_TRUE(pumpUntil([&] { return collected.size() == 2; }));
    preferences->setCrashReporting(false);
    preferences->setWelcomeShown();
    ASSERT_TRUE(pumpUntil([&] { return core->services().currentPreferences()->preferences().value()->welcomeShown; }));
    main->runUntilIdle();
    EXPECT_EQ(collected, (std::vector<bool>{true, false}));
}

TEST_F(OrveltideLinuxTest, QuickActionsAreMatchedExactly) {
    core->start(callbacks());
    auto controller = core->services().playbackController();
    controller->setQueue({{.id = "asset:nsf/tidewake.nsf#0", .metadata = {.title = "Tidewake"}}}, 0, false);
    main->runUntilIdle();
    const struct {
        const char* type;
        bool known;
        std::optional<QuickAction> tab;
    } cases[] = {
        {"com.morvane.orveltide.tab.consoles", true, QuickAction::CONSOLES},
        {"com.morvane.orveltide.tab.games", true, QuickAction::GAMES},
        {"com.morvane.orveltide.tab.tracks", true, QuickAction::TRACKS},
        {"com.morvane.orveltide.play", true, std::nullopt},
        {"com.morvane.orveltide.tab.Games", false, std::nullopt},
        {"", false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        core->requestedTabHandled();
        EXPECT_EQ(core->quickAction(c.type), c.known);
        EXPECT_EQ(core->requestedTab().peek(), c.tab);
    }
    // Play asks the controller to play what it holds. The load it starts ends, well or not, before the test does, so
    // nothing of it is left waiting on the main thread when the core goes (a load cut off there leaked its frame).
    EXPECT_TRUE(controller->state().value().playWhenReady);
    EXPECT_TRUE(
        pumpUntil([&] { return controller->state().value().status != playback::api::PlaybackStatus::BUFFERING; }));
}

TEST_F(OrveltideLinuxTest, FoldReportsBecomeTheFoldState) {
    core->setWindowFold(900, 0, 930, 1800, true, false);
    EXPECT_EQ(core->windowFold().peek(), (WindowFoldReport{900, 0, 930, 1800, true, false}));
    core->clearWindowFold();
    EXPECT_EQ(core->windowFold().peek(), std::nullopt);
}

TEST_F(OrveltideLinuxTest, TheRootStaysBlankUntilThePreferencesAreRead) {
    core->start(callbacks());
    ui::test::ComposeTester tester;
    tester.setContent(core->rootContent());
    ASSERT_TRUE(pumpUntil([&] {
        tester.waitForIdle();
        return core->services().currentPreferences()->preferences().value().has_value();
    }));
    tester.waitForIdle();
    EXPECT_EQ(core->services().appLanguage()->language().value(), core->services().appLanguage()->systemLanguage())
        << "no tag: the system's language";
}

TEST_F(OrveltideLinuxTest, TheRootShowsTheWelcomeOnceThenTheScreensThatExist) {
    core->start(callbacks());
    ui::test::ComposeTester tester({.width = 1280, .height = 800});
    tester.setContent(core->rootContent());
    auto shown = [&](const std::string& text) { return !tester.onAllNodes(ui::semantics::hasText(text)).empty(); };
    auto settle = [&](auto done) {
        return pumpUntil([&] {
            tester.waitForIdle();
            return done();
        });
    };
    // A fresh home: the welcome, its packs from the container's add-on installer; a build that names no maker
    // host offers none and leads with one's own files.
    ASSERT_TRUE(settle([&] { return shown("Welcome to Orveltide"); }));
    if (orv::core::addons::addOnIndexAddress().empty()) {
        EXPECT_TRUE(shown("Add-on packs are not offered by this build."));
        EXPECT_FALSE(shown("Famicom / NES"));
        EXPECT_TRUE(tester.onAllNodes(ui::semantics::hasText("Download")).empty());
    } else {
        ASSERT_TRUE(settle([&] { return shown("Famicom / NES"); }));
        EXPECT_EQ(tester.onAllNodes(ui::semantics::hasText("Download")).size(), 9u);
    }
    tester.performClick(tester.onNode(ui::semantics::hasText("Next")));
    ASSERT_TRUE(settle([&] { return shown("Choose a look"); }));
    tester.performClick(tester.onNode(ui::semantics::hasText("Finish")));
    ASSERT_TRUE(settle([&] { return !shown("Choose a look") && !shown("Welcome to Orveltide"); }));
    ASSERT_TRUE(settle([&] { return core->services().currentPreferences()->preferences().value()->welcomeShown; }));

    // The home: the tabs of the screens, the games library first, each tab with its own content.
    EXPECT_TRUE(shown("Favorites"));
    EXPECT_TRUE(shown("Playlist"));
    EXPECT_TRUE(settle([&] { return shown("Tidewake"); }));
    tester.performClick(tester.onNode(ui::semantics::hasText("Favorites")));
    EXPECT_TRUE(settle([&] { return shown("No favorites yet. Click a heart in the library to add one."); }));
    tester.performClick(tester.onNode(ui::semantics::hasText("Playlist")));
    EXPECT_TRUE(settle([&] { return shown("Play all"); }));

    // The settings open over the home and back leaves them.
    tester.performClick(tester.onNodeWithContentDescription("Settings"));
    ASSERT_TRUE(settle([&] { return shown("Appearance"); }));
    EXPECT_TRUE(tester.pressBack());
    EXPECT_TRUE(settle([&] { return !shown("Appearance") && shown("Play all"); }));
}

// The core's own title for a track without one, in the language of the preferences: the now-playing description
// follows a change of the stored language in the running root.
TEST_F(OrveltideLinuxTest, AnUntitledTrackIsNamedByItsPositionInTheLanguageOfThePreferences) {
    fs::create_directories(home / "app/imported-music");
    const auto eight = orv::shared::music::makeNsf({.songCount = 8, .title = "Eight"});
    std::ofstream(home / "app/imported-music/eight.nsf", std::ios::binary)
        .write(reinterpret_cast<const char*>(eight.data()), static_cast<std::streamsize>(eight.size()));
    core->start(callbacks());
    core->services().preferencesRepository()->setLanguageTag(std::string("en"));
    ui::test::ComposeTester tester;
    tester.setContent(core->rootContent());

    // The seventh song of the imported file, once the first refresh has put it in the catalog.
    std::string seventh;
    ASSERT_TRUE(pumpUntil([&] {
        tester.waitForIdle();
        try {
            SQLite::Database catalog = orv::testing::openForReading(home / "app/catalog.db");
            SQLite::Statement query(catalog, "SELECT id FROM track WHERE position = 7 AND title IS NULL");
            if (query.executeStep())
                seventh = query.getColumn(0).getString();
        } catch (const SQLite::Exception&) {
        }
        return !seventh.empty() && core->services().appLanguage()->language().value() == "en";
    }));

    auto controller = core->services().playbackController();
    const auto nowPlaying = [&] {
        tester.waitForIdle();
        const auto item = controller->state().value().currentItem();
        return item ? item->metadata.title : std::string();
    };
    controller->setQueue({{.id = seventh, .metadata = {}}}, 0, false);
    EXPECT_TRUE(pumpUntil([&] { return nowPlaying() == "Track 7"; })) << nowPlaying();

    core->services().preferencesRepository()->setLanguageTag(std::string("de"));
    EXPECT_TRUE(pumpUntil([&] { return nowPlaying() == "Titel 7"; })) << nowPlaying();
    EXPECT_EQ(core->services().appLanguage()->language().value(), "de");
}
// A built-in tune's game has no picture of its own: the desktop's media controls show its emblem, a 480 x 480 PNG
// in the app's cache.
TEST_F(OrveltideLinuxTest, TheMediaControlsShowTheEmblemOfAGameWithoutAPicture) {
    core->start(callbacks());
    std::string trackId;
    std::string gameId;
    ASSERT_TRUE(pumpUntil([&] {
        try {
            SQLite::Database catalog = orv::testing::openForReading(home / "app/catalog.db");
            SQLite::Statement query(catalog,
                                    "SELECT track.id, game.id FROM track JOIN game ON game.id = track.gameId "
                                    "WHERE game.artwork IS NULL ORDER BY track.id LIMIT 1");
            if (query.executeStep()) {
                trackId = query.getColumn(0).getString();
                gameId = query.getColumn(1).getString();
            }
        } catch (const SQLite::Exception&) {
        }
        return !trackId.empty();
    }));

    core->services().playbackController()->setQueue({{.id = trackId, .metadata = {}}}, 0, false);
    auto desktop = sdbus::createProxy(sdbus::createSessionBusConnection(), playback::mpris::MprisService::BUS_NAME,
                                      playback::mpris::MprisService::OBJECT_PATH);
    std::string artUrl;
    ASSERT_TRUE(pumpUntil([&] {
        main->runUntilIdle();
        try {
            const auto metadata = desktop->getProperty("Metadata")
                                      .onInterface(playback::mpris::MprisService::PLAYER_INTERFACE)
                                      .get<std::map<std::string, sdbus::Variant>>();
            const auto art = metadata.find("mpris:artUrl");
            if (art != metadata.end())
                artUrl = art->second.get<std::string>();
        } catch (const sdbus::Error&) {
            // not on the bus yet
        }
        return !artUrl.empty();
    }));

    const fs::path file = platform::portal::pathOfFileAddress(artUrl).value_or("");
    EXPECT_EQ(file.parent_path(), home / "app/cache/emblems") << artUrl;
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto shown = ui::image::tryDecodeImage(png);
    ASSERT_TRUE(shown) << artUrl;
    ui::graphics::Canvas drawn(480, 480);
    ui::layout::DrawScope scope(drawn, {480, 480}, {});
    design::component::drawEmblem(scope, design::component::Emblem::of(gameId));
    EXPECT_EQ(shown->width, 480);
    EXPECT_EQ(shown->height, 480);
    EXPECT_TRUE(std::ranges::equal(shown->pixels, drawn.image().rgba())) << "the emblem of " << gameId;
}

}  // namespace
}  // namespace orv::host::entry
