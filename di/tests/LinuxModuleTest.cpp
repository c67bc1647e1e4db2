// The service container over a temporary app folder, the source tree's bundle and SDL's dummy audio driver.
#include "di/CrashReports.hpp"
#include "di/LinuxModule.hpp"
#include "di/ScreensModule.hpp"

#include "core/localization/AppLanguageFlow.hpp"
#include "core/userdata/FavoritesRepository.hpp"
#include "core/userdata/PlayHistoryRepository.hpp"
#include "core/userdata/PlaylistRepository.hpp"
#include "platform/concurrent/Scope.hpp"
#include "platform/concurrent/ThreadPool.hpp"
#include "platform/errors/StateError.hpp"
#include "playback/api/AudioDecodeException.hpp"
#include "playback/isolated/tests/Faults.hpp"
#include "shared/music/GsfMaker.hpp"
#include "shared/music/KssMaker.hpp"
#include "shared/music/NsfMaker.hpp"
#include "testing/DamagedFiles.hpp"
#include "testing/ReadDatabase.hpp"
#include "testing/TempDir.hpp"
#include "testing/WaitUntil.hpp"
#include "testing/http/LoopbackHttpsServer.hpp"
#include "ui/lifecycle/ViewModel.hpp"

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>
#include <sys/xattr.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

namespace orv::di {
namespace {

namespace fs = std::filesystem;
using platform::concurrent::MainDispatcher;

// Lines of the catalog log, kept for the test.
class RecordingLog final : public core::catalog::CatalogLog {
  public:
    void info(std::string_view message) override { add("info: " + std::string(message)); }
    void warn(std::string_view message) override { add("warn: " + std::string(message)); }
    void error(std::string_view message, const std::exception& error) override {
        add("error: " + std::string(message) + ": " + error.what());
    }
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

  private:
    void add(std::string line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
    }
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

std::optional<std::string> backupMark(const fs::path& path) {
    char value[16] = {};
    const ssize_t length = ::getxattr(path.c_str(), "user.xdg.robots.backup", value, sizeof(value));
    if (length < 0)
        return std::nullopt;
    return std::string(value, static_cast<std::size_t>(length));
}

bool attributesRefused(const fs::path& path) {
    char value[1];
    return ::getxattr(path.c_str(), "user.xdg.robots.backup", value, sizeof(value)) < 0 && errno == ENOTSUP;
}

class LinuxModuleTest : public ::testing::Test {
  protected:
    orv::testing::TempDir home;
    std::shared_ptr<MainDispatcher> main = MainDispatcher::forTests();
    std::shared_ptr<RecordingLog> log = std::make_shared<RecordingLog>();
    std::map<std::string, std::string> environment{{"ORVELTIDE_HOME", (home / "app").string()}};
    std::mutex environmentMutex;
    std::unique_ptr<LinuxModule> module;

    // The container's options over the temporary home; the decoders run in this process.
    LinuxModuleOptions options() {
        return LinuxModuleOptions{
            .bundle = fs::path(ORV_SOURCE_DIR) / "assets",
            .buildVersion = "test",
            .environment = [this](const std::string& name) -> std::optional<std::string> {
                std::lock_guard lock(environmentMutex);
                auto found = environment.find(name);
                if (found == environment.end())
                    return std::nullopt;
                return found->second;
            },
            .main = main,
            .log = log,
            .untitledTrackTitle = [](std::int32_t position) { return "Untitled " + std::to_string(position); },
        };
    }

    void SetUp() override {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        module = std::make_unique<LinuxModule>(options());
    }
    void TearDown() override {
        module.reset();
        main->runUntilIdle();
    }

    fs::path root() { return home / "app"; }

    template <typename F>
    bool pumpUntil(F done) {
        return orv::testing::pumpUntil(*main, done);
    }
};

TEST_F(LinuxModuleTest, EachServiceIsOneObjectUnderAllItsTypes) {
    struct Pair {
        const char* what;
        const void* first;
        const void* second;
    };
    auto& m = *module;
    const auto controller = m.playbackController();
    const Pair pairs[] = {
        {"SoundtrackFileStore / LibrarySoundtrackStore", m.soundtrackFileStore().get(),
         static_cast<core::catalog::SoundtrackFileStore*>(m.librarySoundtrackStore().get())},
        {"ImportedMusicRepository / MusicImporter", m.importedMusicRepository().get(),
         static_cast<core::userdata::ImportedMusicRepository*>(m.musicImporter().get())},
        {"UserDataStatus / UserData", m.userDataStatus().get(),
         static_cast<core::userdata::UserDataStatus*>(m.userData().get())},
        {"FavoritesBackupRepository / FavoritesBackup", m.favoritesBackupRepository().get(),
         static_cast<services::favoritesbackup::FavoritesBackupRepository*>(m.favoritesBackup().get())},
        {"PlaylistTransfer / PlaylistFileJobs", m.playlistTransfer().get(),
         static_cast<services::playlistfiles::PlaylistTransfer*>(m.playlistFiles().get())},
        {"FavoritesRepository / the user data's", m.favoritesRepository().get(), m.userData()->favorites().get()},
        {"PlayHistoryRepository / the user data's", m.playHistoryRepository().get(), m.userData()->playHistory().get()},
        {"PlaylistRepository / the user data's", m.playlistRepository().get(), m.userData()->playlist().get()},
        {"the app scope twice", &m.appScope(), &m.appScope()},
        {"the main scope twice", &m.mainScope(), &m.mainScope()},
        {"the controller twice", controller.get(), m.playbackController().get()},
        {"the engine twice", m.audioEngine().get(), m.audioEngine().get()},
    };
    for (const auto& pair : pairs)
        EXPECT_EQ(pair.first, pair.second) << pair.what;

    EXPECT_NE(&m.appScope(), &m.mainScope());
    EXPECT_EQ(m.mainScope().dispatcher(), main);
    EXPECT_EQ(m.appScope().dispatcher(), platform::concurrent::Dispatchers::background());
    ScreensModule screens(m);
    EXPECT_EQ(screens.listWorkers(), screens.listWorkers());
    EXPECT_EQ(screens.listWorkers(), platform::concurrent::Dispatchers::background());
    EXPECT_NE(screens.playlistViewModel(), screens.playlistViewModel());
    EXPECT_NE(screens.settingsViewModel(), screens.settingsViewModel());
    EXPECT_EQ(screens.appsRepository(), screens.appsRepository());
    EXPECT_EQ(screens.appActions(), screens.appActions());
    EXPECT_EQ(screens.appIcons(), screens.appIcons());
    EXPECT_EQ(screens.appUpdates(), screens.appUpdates());
}

TEST_F(LinuxModuleTest, FoldersTheAppRebuildsAreExcludedFromTheBackupAndTheUsersOwnAreNot) {
    module->addOnStorage();
    module->fetchedPictures();
    module->musicFolder();
    module->catalogDatabase();
    module->catalogRepository()->containsFile(std::string(64, '0'));  // opens catalog.db
    module->preferencesRepository()->setWelcomeShown();               // writes the preferences file

    for (const char* name : {"add-ons", "add-on-downloads", "fetched-artwork", "catalog.db"}) {
        ASSERT_TRUE(fs::exists(root() / name)) << name;
        if (attributesRefused(root() / name))
            GTEST_SKIP() << "this file system refuses extended attributes";
        EXPECT_EQ(backupMark(root() / name), "false") << name;
    }
    EXPECT_FALSE(fs::exists(root() / "imported-music"));
    ASSERT_TRUE(fs::exists(root() / "orveltide.preferences_pb"));
    EXPECT_EQ(backupMark(root() / "orveltide.preferences_pb"), std::nullopt);
}

TEST_F(LinuxModuleTest, CurrentPreferencesAreNoneAtFirstThenTheStoredValues) {
    {
        auto repository = module->preferencesRepository();
        repository->setDefaultTrackLengthMs(200'000);
    }
    auto current = module->currentPreferences();
    // The first value comes from the background pool; a fresh module has not read it yet.
    const auto first = current->preferences().value();
    if (first)
        EXPECT_EQ(first->defaultTrackLengthMs, 200'000);
    ASSERT_TRUE(pumpUntil([&] { return current->preferences().value().has_value(); }));
    EXPECT_EQ(current->preferences().value()->defaultTrackLengthMs, 200'000);
    EXPECT_EQ(module->timingPolicy().defaultLengthMs(), 200'000);
}

TEST_F(LinuxModuleTest, TimingBeforePreferencesIsTheDefaultAndTheLengthProbeStaysInsideTheFile) {
    // A module whose preferences cannot have been read yet: its first request is the timing itself.
    const auto timing = module->timingPolicy();
    if (!module->currentPreferences()->preferences().value().has_value() || timing.defaultLengthMs() == 150'000) {
        EXPECT_EQ(timing.defaultLengthMs(), 150'000);
        EXPECT_EQ(timing.defaultFadeMs(), 8'000);
    }
    const auto nsf = orv::shared::music::makeNsf({.songCount = 3, .title = "Probe"});
    EXPECT_EQ(module->trackLength(nsf, -1), std::nullopt);
    EXPECT_EQ(module->trackLength(nsf, 3), std::nullopt);
    EXPECT_NO_THROW(module->trackLength(nsf, 2));
}

TEST_F(LinuxModuleTest, ConcurrentFirstRequestsBuildEachServiceOnce) {
    constexpr int THREADS = 8;
    std::barrier start(THREADS);
    std::vector<const void*> controllers(THREADS), refreshers(THREADS), importers(THREADS);
    std::vector<std::thread> threads;
    for (int i = 0; i < THREADS; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            refreshers[static_cast<std::size_t>(i)] = module->catalogRefresher().get();
            importers[static_cast<std::size_t>(i)] = module->musicImporter().get();
            controllers[static_cast<std::size_t>(i)] = module->playbackController().get();
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int i = 1; i < THREADS; ++i) {
        EXPECT_EQ(controllers[static_cast<std::size_t>(i)], controllers[0]);
        EXPECT_EQ(refreshers[static_cast<std::size_t>(i)], refreshers[0]);
        EXPECT_EQ(importers[static_cast<std::size_t>(i)], importers[0]);
    }
}

TEST_F(LinuxModuleTest, WithoutAnyHomeTheRequestFailsAndALaterOneBuilds) {
    {
        std::lock_guard lock(environmentMutex);
        environment.clear();
    }
    try {
        module->catalogRefresher();
        FAIL() << "built without a folder";
    } catch (const platform::errors::StateError& error) {
        EXPECT_STREQ(error.what(), "No Application Support folder");
    }
    {
        std::lock_guard lock(environmentMutex);
        environment["XDG_DATA_HOME"] = (home / "data").string();
    }
    EXPECT_NE(module->catalogRefresher(), nullptr);
    EXPECT_TRUE(fs::exists(home / "data/orveltide/add-ons"));
}

TEST_F(LinuxModuleTest, AnOlderUserDatabaseIsCopiedFirstAndACurrentOneIsNot) {
    fs::create_directories(root());
    for (const int version : {3, 5}) {
        fs::remove(root() / "user.db.before-migration");
        {
            SQLite::Database db((root() / "user.db").string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            db.exec("PRAGMA user_version = " + std::to_string(version));
        }
        LinuxModule fresh({.bundle = fs::path(ORV_SOURCE_DIR) / "assets",
                           .environment = [this](const std::string& name) -> std::optional<std::string> {
                               if (name == "ORVELTIDE_HOME")
                                   return root().string();
                               return std::nullopt;
                           },
                           .main = main,
                           .log = log,
                           .untitledTrackTitle = [](std::int32_t) { return std::string(); }});
        try {
            fresh.favoritesRepository()->allFavorites();
        } catch (const std::exception&) {
            // A bare file at version 5 is no user database; the copy is what counts here.
        }
        EXPECT_EQ(fs::exists(root() / "user.db.before-migration"), version == 3) << version;
        fs::remove(root() / "user.db");
    }
}

TEST_F(LinuxModuleTest, ADamagedCatalogIsMadeAnewAndTheContainersLogSaysSo) {
    fs::create_directories(root());
    { std::ofstream(root() / "catalog.db", std::ios::binary) << std::string(4096, 'x'); }

    EXPECT_EQ(module->catalogDatabase()->database()->read([](auto&) { return 7; }), 7);
    const auto lines = log->lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.starts_with("warn: catalog.db is damaged"); }),
              1)
        << ::testing::PrintToString(lines);
}

// Garbage where user.db should be is no database: it is copied aside as it was, a new file takes its place, and the
// frame's notice says that the user's data was repaired and nothing of it could be read.
TEST_F(LinuxModuleTest, AGarbageUserDatabaseIsCopiedAsideAndANewOneSaves) {
    fs::create_directories(root());
    const std::string garbage(4096, 'x');
    { std::ofstream(root() / "user.db", std::ios::binary) << garbage; }

    auto favorites = module->favoritesRepository();
    favorites->setGameFavorite("game-1", true);
    EXPECT_EQ(module->userDataStatus()->state().value(),
              core::userdata::UserDataState{core::userdata::user_data_state::Open{}});
    const auto mends = module->userDataStatus()->mends().value();
    EXPECT_EQ(mends.count, 1);
    EXPECT_EQ(mends.last.notAllKept.size(), 4u);
    std::ifstream copy(root() / "user.db.damaged", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), {}), garbage);
    // The log says it in one line, and says nothing of a copy before a migration, which none was due.
    const auto lines = log->lines();
    const std::string mended =
        "warn: The user's database was damaged and is mended: 0 rows kept, not all of the "
        "favorite games, the favorite tracks, the play history and the playlist; the damaged "
        "file is kept at " +
        (root() / "user.db.damaged").string();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), mended), 1) << ::testing::PrintToString(lines);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("No copy could be kept") != line.npos; }),
              0)
        << ::testing::PrintToString(lines);
    ScreensModule screens(*module);
    EXPECT_TRUE(app::notices::UserDataNotices::showsMended(mends.count,
                                                           screens.userDataNotices()->acknowledgedMends().value()));

    module.reset();
    module = std::make_unique<LinuxModule>(options());
    EXPECT_EQ(module->favoritesRepository()->allFavorites().games.size(), 1u);
    EXPECT_EQ(module->userDataStatus()->mends().value().count, 0);
}

TEST_F(LinuxModuleTest, AUserDatabaseOfANewerVersionIsLeftAloneAndMemoryServes) {
    fs::create_directories(root());
    {
        SQLite::Database newer((root() / "user.db").string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        newer.exec("CREATE TABLE future (x INTEGER)");
        newer.exec("PRAGMA user_version = 9");
    }
    std::ifstream before(root() / "user.db", std::ios::binary);
    const std::string stored(std::istreambuf_iterator<char>(before), {});
    std::vector<std::string> records;
    CrashReports::setRecorder([&](const std::string& text) { records.push_back(text); });

    auto favorites = module->favoritesRepository();
    favorites->setGameFavorite("game-1", true);
    EXPECT_EQ(favorites->allFavorites().games.size(), 1u);
    favorites->setGameFavorite("game-1", false);
    EXPECT_TRUE(favorites->allFavorites().games.empty());
    CrashReports::setRecorder({});

    EXPECT_TRUE(std::holds_alternative<core::userdata::user_data_state::Unavailable>(
        module->userDataStatus()->state().value()));
    // The frame's user-data notice follows that same state.
    ScreensModule screens(*module);
    EXPECT_TRUE(screens.frameScreens().userDataNotice);
    EXPECT_TRUE(app::notices::UserDataNotices::shows(screens.userDataNotices()->status()->state().value(),
                                                     screens.userDataNotices()->acknowledged().value()));
    std::vector<std::string> errors;
    for (const auto& line : log->lines()) {
        // The open failure is told once.
        if (line.starts_with("error: The user's database"))
            errors.push_back(line);
    }
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    EXPECT_TRUE(
        errors[0].starts_with("error: The user's database could not be opened: it is left as it is, and "
                              "the app goes on without it: "));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].starts_with(
        "The user's database could not be opened: it is left as it is, and the app goes on without it: "))
        << records[0];
    std::ifstream in(root() / "user.db", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), stored);
}

// The first second of a file's first track, as a decoder of `factory` renders it.
std::vector<std::int16_t> firstSecond(playback::api::AudioDecoderFactory& factory, std::span<const std::uint8_t> file) {
    auto decoder = factory.open(file, 44100);
    decoder->startTrack(0);
    std::vector<std::int16_t> samples(2 * 44100);
    samples.resize(static_cast<std::size_t>(decoder->render(samples, static_cast<std::int32_t>(samples.size()))));
    decoder->close();
    return samples;
}

// Given the helper program, the container decodes and probes every file in a process of it: a decoder that
// crashes fails its file with the helper's sentence while this process goes on, and the next file is described
// and sounds exactly as it does when decoded here.
TEST_F(LinuxModuleTest, WithTheHelperACrashingDecoderFailsItsFileAndTheNextSoundsAsInProcess) {
    const auto nsf = orv::shared::music::makeNsf({.songCount = 2, .title = "Helper"});
    const auto described = module->audioDecoderFactory()->probe(nsf);
    const auto sound = firstSecond(*module->audioDecoderFactory(), nsf);
    ASSERT_FALSE(sound.empty());

    module.reset();
    main->runUntilIdle();
    auto withHelper = options();
    withHelper.decoderHelper = ORV_FAULTY_DECODER_HELPER;
    module = std::make_unique<LinuxModule>(withHelper);
    auto factory = module->audioDecoderFactory();

    using playback::isolated::testing::Fault;
    using playback::isolated::testing::Step;
    try {
        factory->open(playback::isolated::testing::faultFile(Step::OPEN, Fault::SEGFAULT), 44100);
        ADD_FAILURE() << "a crashing decoder opened";
    } catch (const playback::api::AudioDecodeException& error) {
        EXPECT_NE(std::string(error.what()).find("The player for this file stopped working"), std::string::npos)
            << error.what();
    }
    EXPECT_EQ(factory->probe(nsf), described);
    EXPECT_EQ(firstSecond(*factory, nsf), sound);
}

TEST_F(LinuxModuleTest, TheAppsScreenLoadsTheListOnceAndALaterOneStartsFromTheKeptRows) {
    orv::testing::http::LoopbackHttpsServer server;
    server.reply("/app/api/v1/appVersion.json",
                 {.headers = {{"Content-Type", "application/json"}},
                  .body = R"([{"applicationId":"com.morvane.tunes","title":"Tunes","showApp":true,)"
                          R"("webUrl":"https://morvane.test/tunes"}])"});
    ScreensModule screens(*module, {.appsListAddress = server.url("/app/api/v1/appVersion.json"),
                                    .appsAuthorityPem = orv::testing::http::LoopbackHttpsServer::authorityPem()});
    {
        ui::lifecycle::ViewModelStore store(main);
        auto first = store.getOrCreate<feature::apps::AppsViewModel>("", [&] { return screens.appsViewModel(); });
        EXPECT_EQ(first->state().value().status, feature::apps::AppsStatus::LOADING) << "nothing kept yet";
        ASSERT_TRUE(pumpUntil([&] { return first->state().value().status == feature::apps::AppsStatus::READY; }));
        ASSERT_EQ(first->state().value().rows.size(), 1u);
        EXPECT_EQ(first->state().value().rows[0].app.title, "Tunes");
        EXPECT_EQ(server.requests().size(), 1u);
        store.clear();
        main->runUntilIdle();
    }
    ui::lifecycle::ViewModelStore store(main);
    auto later = store.getOrCreate<feature::apps::AppsViewModel>("", [&] { return screens.appsViewModel(); });
    EXPECT_EQ(later->state().value().status, feature::apps::AppsStatus::READY) << "the kept rows at once";
    EXPECT_EQ(later->state().value().rows.size(), 1u);
    store.clear();
    main->runUntilIdle();
}

TEST_F(LinuxModuleTest, AnImportedFilesArtworkIsNone) {
    // Imported music has no pictures of its own; the key is not read as a file or a pack's path.
    EXPECT_EQ(module->artwork()->load("imported:x"), std::nullopt);
    EXPECT_EQ(module->artwork()->load("imported:../catalog.db"), std::nullopt);
}

TEST_F(LinuxModuleTest, AGsfFileGoesToTheGsfDecoderBeforeTheOneThatTakesAnyBytes) {
    // game-music-emu takes every file and cannot read this one; the GSF decoder, asked first, reads its tags.
    const auto gsf = orv::shared::music::makeGsf({.tags = {.title = "Square", .length = "0:30"}});
    const auto info = module->audioDecoderFactory()->probe(gsf);
    ASSERT_EQ(info.tracks.size(), 1u);
    EXPECT_EQ(info.tracks[0].title, "Square");
    EXPECT_EQ(info.tracks[0].lengthMs, 30'000);
}

// The container over a home with an imported NSF of eight songs, none titled, whose untitled tracks are named by
// the app language at hand: the title function counts how often a track is described.
class DescriptionsTest : public LinuxModuleTest {
  protected:
    std::atomic<int> titled{0};
    // The preferences the container's app language follows, and that language: English to begin with.
    platform::concurrent::MutableStateFlow<std::optional<core::preferences::UserPreferences>> picks{std::nullopt};
    std::shared_ptr<core::localization::AppLanguageFlow> language;
    LinuxModuleOptions counting;

    void pick(const std::string& tag) {
        core::preferences::UserPreferences stored;
        stored.languageTag = tag;
        picks.setValue(stored);
    }

    void SetUp() override {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        counting = options();
        language = std::make_shared<core::localization::AppLanguageFlow>(picks, "en", main);
        counting.appLanguage = language;
        counting.untitledTrackTitle = [this](std::int32_t position) {
            ++titled;
            return language->language().value() + " " + std::to_string(position);
        };
        module = std::make_unique<LinuxModule>(counting);
        fs::create_directories(root() / "imported-music");
        const auto eight = orv::shared::music::makeNsf({.songCount = 8, .title = "Eight"});
        std::ofstream(root() / "imported-music/eight.nsf", std::ios::binary)
            .write(reinterpret_cast<const char*>(eight.data()), static_cast<std::streamsize>(eight.size()));
        module->catalogRefresher()->refresh();
    }

    // The catalog id of the imported file's untitled track at `position`.
    std::string untitledTrack(int position) {
        SQLite::Database catalog = orv::testing::openForReading(root() / "catalog.db");
        SQLite::Statement query(catalog, "SELECT id FROM track WHERE position = ? AND title IS NULL");
        query.bind(1, position);
        return query.executeStep() ? query.getColumn(0).getString() : std::string();
    }

    // Leaves `id` as the queue kept by an earlier run, and starts the container again with nothing described.
    void keptFromAnEarlierRun(const std::string& id) {
        module->playbackController()->setQueue({{.id = id, .metadata = {.title = "earlier"}}}, 0, false);
        settle();
        module.reset();
        main->runUntilIdle();
        titled = 0;
        module = std::make_unique<LinuxModule>(counting);
    }

    // The title the player shows for its current track.
    std::string nowPlaying() {
        const auto item = module->playbackController()->state().value().currentItem();
        return item ? item->metadata.title : std::string();
    }

    // Runs what was started to its end: the main dispatcher, the IO pool's reads and their answers, until
    // neither has anything left, so a count read afterwards is final.
    void settle() { ASSERT_TRUE(orv::testing::settle(*main, {*platform::concurrent::Dispatchers::io()})); }
};

TEST_F(DescriptionsTest, TheLanguageAtHandDescribesNothingAndEachLaterOneTheWholeQueueOnce) {
    const std::string seventh = untitledTrack(7);
    ASSERT_FALSE(seventh.empty()) << "the imported file's seventh track";
    keptFromAnEarlierRun(seventh);
    // A queue set as the controller comes into being, before the kept queue is read and before the watcher's
    // first value (the language at hand) arrives: the load of the current track describes it, and neither the
    // kept queue nor that value adds anything.
    auto controller = module->playbackController();
    controller->setQueue({{.id = seventh, .metadata = {.title = "given"}}}, 0, false);
    ASSERT_TRUE(pumpUntil([&] { return nowPlaying() == "en 7"; })) << nowPlaying();
    settle();
    EXPECT_EQ(titled.load(), 1);

    // Two changes before the main thread looks: one new description, in the last language.
    pick("fr");
    pick("de");
    ASSERT_TRUE(pumpUntil([&] { return nowPlaying() == "de 7"; })) << nowPlaying();
    settle();
    EXPECT_EQ(titled.load(), 2);

    // Another change with the queue emptied: nothing to describe.
    controller->setQueue({}, 0, false);
    main->runUntilIdle();
    pick("ja");
    settle();
    EXPECT_EQ(titled.load(), 2);
    EXPECT_TRUE(controller->state().value().queue.empty());
}

// A catalog held by another program at launch: the kept queue is looked up again once the catalog reads again
// (the lists say so), so the player, the mini player and Play have it in the same session.
TEST_F(DescriptionsTest, AKeptQueueComesBackOnceALockedCatalogReadsAgain) {
    const std::string seventh = untitledTrack(7);
    ASSERT_FALSE(seventh.empty()) << "the imported file's seventh track";
    keptFromAnEarlierRun(seventh);
    auto holder = std::make_unique<SQLite::Database>((root() / "catalog.db").string(), SQLite::OPEN_READWRITE);
    holder->exec("PRAGMA locking_mode = EXCLUSIVE");
    holder->exec("BEGIN EXCLUSIVE");
    holder->exec("COMMIT");

    auto controller = module->playbackController();
    // The games list watches the catalog as the Games pane does.
    auto catalog = module->catalogRepository();
    std::atomic<bool> cannotRead{false};
    auto watching = catalog->observeCannotRead().collect(main, [&](bool failing) { cannotRead = failing; });
    auto games = catalog->observeGames().collect(main, [](const auto&) {});
    ASSERT_TRUE(pumpUntil([&] { return cannotRead.load(); }));
    EXPECT_TRUE(controller->state().value().queue.empty());

    holder.reset();
    ASSERT_TRUE(pumpUntil([&] { return nowPlaying() == "en 7"; })) << nowPlaying();
    EXPECT_TRUE(pumpUntil([&] { return !cannotRead.load(); }));
    controller->play();
    ASSERT_TRUE(pumpUntil([&] { return controller->state().value().status == playback::api::PlaybackStatus::READY; }));
    controller->stop();
    settle();
}

// A catalog damaged between two runs is set aside at the first read that meets the damage, marked as being built
// and rebuilt from the music by the refresh that starts then; the kept queue waits for it and comes back.
TEST_F(DescriptionsTest, ADamagedCatalogIsRebuiltAndTheKeptQueueComesBack) {
    const std::string seventh = untitledTrack(7);
    ASSERT_FALSE(seventh.empty()) << "the imported file's seventh track";
    keptFromAnEarlierRun(seventh);
    const fs::path catalogFile = root() / "catalog.db";
    ASSERT_FALSE(fs::exists(catalogFile.string() + "-wal"));
    const auto pages = static_cast<std::uint32_t>(fs::file_size(catalogFile) / orv::testing::pageSizeOf(catalogFile));
    orv::testing::damage(catalogFile, orv::testing::Damage::PAGES_OVERWRITTEN, 2, pages);

    auto controller = module->playbackController();
    ASSERT_TRUE(pumpUntil([&] { return nowPlaying() == "en 7"; })) << nowPlaying();
    settle();
    const auto lines = log->lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.starts_with("warn: catalog.db is damaged"); }),
              1)
        << ::testing::PrintToString(lines);
    EXPECT_FALSE(
        module->catalogRepository()->getSystemsWithTracks().value_or(std::vector<core::model::GameSystem>{}).empty());
    SQLite::Database rebuilt = orv::testing::openForReading(catalogFile);
    EXPECT_EQ(rebuilt.execAndGet("PRAGMA integrity_check").getString(), "ok");
    EXPECT_EQ(rebuilt.execAndGet("SELECT COUNT(*) FROM catalog_meta WHERE key = 'seed_in_progress'").getInt(), 0);
}

// The GSF and KSS decoders and the engine's decoder pump count waiting commands in one counter: a seek inside a
// decoder stops where it got to once a command waits behind it.
TEST_F(LinuxModuleTest, ALongSeekStopsForTheCommandQueuedBehindIt) {
    const auto kss = orv::shared::music::makeKss({});
    const auto gsf = orv::shared::music::makeGsf({});
    auto factory = module->audioDecoderFactory();
    for (const auto* file : {&kss, &gsf}) {
        SCOPED_TRACE(file == &kss ? "KSS" : "GSF");
        auto decoder = factory->open(*file, 48000);
        decoder->startTrack(0);
        // As the pump counts a command it has queued and not yet begun.
        module->commandsWaiting()->fetch_add(1);
        decoder->seekTo(600'000);
        EXPECT_LT(decoder->positionMs(), 60'000) << "a ten-minute seek stopped at once";
        module->commandsWaiting()->fetch_sub(1);
        decoder->seekTo(3'000);
        EXPECT_NEAR(static_cast<double>(decoder->positionMs()), 3'000, 50)
            << "with nothing waiting it goes all the way";
        decoder->close();
    }

    // Through the engine: a load that starts 100 hours into a KSS song gives way to the load queued after it,
    // which would otherwise wait for hours of emulation.
    auto engine = module->audioEngine();
    std::vector<playback::player::EngineReport> reports;
    engine->setReportListener([&](const playback::player::EngineReport& report) { reports.push_back(report); });
    const auto hundredHours = std::int64_t{100} * 3'600'000;
    engine->load(1, "far.kss", std::make_shared<const std::vector<std::uint8_t>>(kss), 0, hundredHours, -1, 0);
    engine->load(2, "near.minigsf", std::make_shared<const std::vector<std::uint8_t>>(gsf), 0, 0, -1, 0);
    const auto loaded = [&](std::int32_t generation) {
        return std::find(reports.begin(), reports.end(),
                         playback::player::EngineReport(playback::player::reports::Loaded{generation})) !=
               reports.end();
    };
    EXPECT_TRUE(pumpUntil([&] { return loaded(2); })) << "the second load began";
    EXPECT_TRUE(loaded(1));
    engine->stop();
    engine->setReportListener({});
    main->runUntilIdle();
}
}  // namespace
}  // namespace orv::di
