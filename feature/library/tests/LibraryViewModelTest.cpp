/*
 * Drives LibraryViewModel through its intents and checks the state and effects it publishes, first
 * over a fake catalog with favourites and playlist in memory, then over a real SQLite file. A
 * fixture test usually sets the games, gets the model from the store, collects its state, sends
 * intents, runs the dispatcher until idle and reads the state. Unless a pool is passed, the same
 * test dispatcher serves as main and as worker, so one such run is enough. With real pools, work
 * ends at its own pace, and the tests wait with pumpUntil or settle instead.
 */
#include "feature/library/LibraryViewModel.hpp"

#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "core/catalogdata/RoomCatalogRepository.hpp"
#include "core/database/CatalogDatabase.hpp"
#include "core/database/tests/CatalogFixtures.hpp"
#include "core/userdata/UnsavedFavoritesRepository.hpp"
#include "core/userdata/UnsavedPlaylistRepository.hpp"
#include "platform/concurrent/MainDispatcher.hpp"
#include "platform/concurrent/ThreadPool.hpp"
#include "testing/TempDir.hpp"
#include "testing/WaitUntil.hpp"
#include "testing/fakes/FakeCatalogRepository.hpp"
#include "testing/fakes/RecordBuilders.hpp"

namespace orv::feature::library {
namespace {

namespace pc = platform::concurrent;
using core::model::Console;
using core::model::GameSystem;
using testing::fakes::detailOf;
using testing::fakes::gameOf;
using I = LibraryIntent;

using orv::testing::pumpUntil;

// Flattens the sections in order, so a comparison checks the order of the rows as well as which
// games are listed.
std::vector<std::string> titles(const LibraryState& state) {
    std::vector<std::string> out;
    for (const GameSection& section : state.sections) {
        for (const GameListItem& game : section.games)
            out.push_back(game.title);
    }
    return out;
}

// Members are destroyed in reverse order: the subscription goes before `states`, which its
// callback fills, and the store before the repositories and the dispatcher its models use. Keep
// that order when adding members.
struct LibraryViewModelTest : ::testing::Test {
    std::shared_ptr<pc::MainDispatcher> main = pc::MainDispatcher::forTests();
    std::shared_ptr<testing::fakes::FakeCatalogRepository> catalog =
        std::make_shared<testing::fakes::FakeCatalogRepository>();
    std::shared_ptr<core::userdata::UnsavedFavoritesRepository> favorites =
        std::make_shared<core::userdata::UnsavedFavoritesRepository>([] { return std::int64_t{1}; });
    std::shared_ptr<core::userdata::UnsavedPlaylistRepository> playlist =
        std::make_shared<core::userdata::UnsavedPlaylistRepository>();
    ui::lifecycle::ViewModelStore store{main};
    std::vector<LibraryState> states;
    pc::Subscription collecting;

    // Replaces the whole catalog, so an empty list clears it. Details are set before the games, so
    // that whoever reacts to the new list already finds the tracks belonging to it.
    void setGames(const std::vector<core::model::GameDetail>& details) {
        catalog->details.set(details);
        std::vector<core::model::Game> games;
        for (const auto& d : details)
            games.push_back(d.game);
        catalog->games.set(games);
    }
    // The store makes a model only for a key it does not hold yet. A second model in one test
    // needs its own key, or the first would come back with its old console. Without `workers`,
    // everything runs on `main`.
    std::shared_ptr<LibraryViewModel> model(std::optional<Console> console = {}, pc::DispatcherPtr workers = nullptr,
                                            const std::string& key = "") {
        return store.getOrCreate<LibraryViewModel>(key, [&] {
            return std::make_shared<LibraryViewModel>(catalog, favorites, playlist, console, workers ? workers : main,
                                                      main);
        });
    }
    // Takes the place of the previous subscription, so one model is collected at a time, but
    // `states` keeps growing across calls. The result is a copy and stays as it is when later
    // intents change the model.
    LibraryState collect(LibraryViewModel& vm) {
        collecting = vm.state().collect(main, [this](const LibraryState& s) { states.push_back(s); });
        main->runUntilIdle();
        return vm.state().value();
    }
};

TEST(LibraryStateOfTest, MarksGoOnTheirRowsUnderEveryArrangement) {
    // Only "a" has a publisher and a year, so arrangements by either have to place games with and
    // without a value.
    std::vector<core::model::Game> games = {gameOf("a", "Alex"), gameOf("b", "Bravo"), gameOf("c", "Cosmo")};
    games[0].publisher = core::model::Publisher{.id = "p", .name = "Pub"};
    games[0].releaseYear = 1990;
    const GameSearchIndex index = toGameSearchIndex(sortedByFoldedTitle(games));
    for (LibraryArrangement arrangement : LIBRARY_ARRANGEMENTS) {
        SCOPED_TRACE(static_cast<int>(arrangement));
        const ArrangedLibrary arranged = arrangeLibrary(index, arrangement, {}, "");
        // "x" is a favourite that no game answers to; it must add no row and mark none. "b" is in
        // both sets, "c" in the playlist only.
        const LibraryState state = libraryStateOf(arranged, {"b", "x"}, false, {"b", "c"});
        ASSERT_EQ(state.sections.size(), arranged.sections.size());
        std::vector<std::string> shown;
        for (std::size_t k = 0; k < state.sections.size(); ++k) {
            const RowList<GameListItem>& rows = state.sections[k].games;
            bool marks = false;
            for (std::size_t i = 0; i < rows.size(); ++i) {
                shown.push_back(rows[i].id + (rows[i].isFavorite ? " favourite" : "") +
                                (rows[i].inPlaylist ? " in playlist" : ""));
                // With both marks cleared, the row must equal the arranged one: the marks are all
                // that libraryStateOf may change in a row.
                GameListItem unmarked = rows[i];
                marks = marks || unmarked.isFavorite || unmarked.inPlaylist;
                unmarked.isFavorite = unmarked.inPlaylist = false;
                EXPECT_EQ(unmarked, arranged.sections[k].games[i]);
            }
            // A section differs from the arranged one exactly when one of its rows is marked. One
            // holding just "a" stays equal; one holding "b" or "c" does not.
            EXPECT_EQ(state.sections[k] == arranged.sections[k], !marks);
            // Without marks the arrangement's lists are kept.
            EXPECT_EQ(libraryStateOf(arranged, {}, true, {}).sections[k].games.source(),
                      arranged.sections[k].games.source());
        }
        // Arrangements put the rows in different orders; sorting lets one expected list serve them
        // all.
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, (std::vector<std::string>{"a", "b favourite in playlist", "c in playlist"}));
    }
    // Rows given whole get their marks too.
    const ArrangedLibrary whole{.sections = {{std::nullopt, {toListItem(games[0]), toListItem(games[1])}}}};
    const LibraryState state = libraryStateOf(whole, {"b"}, false, {});
    EXPECT_FALSE(state.sections[0].games[0].isFavorite);
    EXPECT_TRUE(state.sections[0].games[1].isFavorite);
}

// Withheld sources deliver nothing until they are set, which lets the test bring them in one at a
// time.
TEST_F(LibraryViewModelTest, InitialUntilTheIndexAndTheBuildingFlagDelivered) {
    catalog->games.withhold();
    catalog->building.withhold();
    auto vm = model();
    EXPECT_EQ(collect(*vm), LibraryState{});
    setGames({detailOf(gameOf("z", "Zelda"), 1)});
    main->runUntilIdle();
    // The games have arrived but the building flag has not, so the default state must still stand.
    EXPECT_EQ(vm->state().value(), LibraryState{});
    catalog->building.set(false);
    main->runUntilIdle();
    EXPECT_FALSE(vm->state().value().isLoading);
    EXPECT_EQ(titles(vm->state().value()), std::vector<std::string>{"Zelda"});
}

// Loading takes both conditions. Building without games is loading; building with Zelda listed is
// not; and an empty catalog that is no longer building is simply empty.
TEST_F(LibraryViewModelTest, LoadingOnlyWhileBuildingWithoutGames) {
    auto vm = model();
    catalog->building.set(true);
    EXPECT_TRUE(collect(*vm).isLoading);
    setGames({detailOf(gameOf("z", "Zelda"), 1)});
    main->runUntilIdle();
    EXPECT_FALSE(vm->state().value().isLoading);
    setGames({});
    catalog->building.set(false);
    main->runUntilIdle();
    EXPECT_FALSE(vm->state().value().isLoading);
    EXPECT_TRUE(vm->state().value().sections.empty());
}

// FDS games count as NES ones: Zelda (FDS) is listed beside Mario (NES), while Alex (SMS) is left
// out. The rows come by title, not in the order they were set.
TEST_F(LibraryViewModelTest, ABoundConsoleListsOnlyItsGames) {
    setGames({detailOf(gameOf("a", "Alex", GameSystem::SMS), 1), detailOf(gameOf("z", "Zelda", GameSystem::FDS), 1),
              detailOf(gameOf("m", "Mario", GameSystem::NES), 1)});
    auto vm = model(Console::NES);
    const LibraryState state = collect(*vm);
    EXPECT_EQ(titles(state), (std::vector<std::string>{"Mario", "Zelda"}));
    EXPECT_EQ(state.consoles, std::vector<Console>{Console::NES});
    // A bound console without games is not offered in `consoles`. This call also moves the
    // fixture's subscription from the first model to the second.
    EXPECT_TRUE(collect(*model(Console::SNES, nullptr, "snes")).consoles.empty());
}

TEST_F(LibraryViewModelTest, ChoicesArrangeFilterAndSearch) {
    setGames({detailOf(gameOf("a", "Alex", GameSystem::SMS), 1), detailOf(gameOf("z", "Zelda", GameSystem::FDS), 1)});
    auto vm = model();
    collect(*vm);
    // No Game Gear game exists yet, so the filter is not applied: the state shows no console and
    // lists everything. The choice is still remembered and takes effect once Sonic arrives,
    // without a new intent.
    vm->onIntent(I::FilterByConsole{Console::GAME_GEAR});
    main->runUntilIdle();
    EXPECT_EQ(vm->state().value().console, std::nullopt);
    EXPECT_EQ(titles(vm->state().value()), (std::vector<std::string>{"Alex", "Zelda"}));
    setGames({detailOf(gameOf("a", "Alex", GameSystem::SMS), 1), detailOf(gameOf("z", "Zelda", GameSystem::FDS), 1),
              detailOf(gameOf("s", "Sonic", GameSystem::GG), 1)});
    main->runUntilIdle();
    EXPECT_EQ(vm->state().value().console, Console::GAME_GEAR);
    EXPECT_EQ(titles(vm->state().value()), std::vector<std::string>{"Sonic"});

    // Three intents go out before the dispatcher runs, and none may be lost. The query is shown as
    // typed, "ZEL", though it matches "Zelda" whatever the case.
    vm->onIntent(I::FilterByConsole{std::nullopt});
    vm->onIntent(I::QueryChanged{"ZEL"});
    vm->onIntent(I::Arrange{LibraryArrangement::YEAR});
    main->runUntilIdle();
    const LibraryState state = vm->state().value();
    EXPECT_EQ(state.query, "ZEL");
    EXPECT_EQ(state.arrangement, LibraryArrangement::YEAR);
    EXPECT_EQ(titles(state), std::vector<std::string>{"Zelda"});
}

TEST_F(LibraryViewModelTest, AFavouriteChangesOnlyItsRowsSection) {
    auto a = gameOf("a", "Alex", GameSystem::NES);
    a.publisher = core::model::Publisher{"p", "Pub"};
    setGames({detailOf(a, 1), detailOf(gameOf("z", "Zelda"), 1)});
    auto vm = model();
    // Sent before anyone collects; the first state read must already be arranged this way. Alex
    // has a publisher and Zelda none, which gives the two sections expected below.
    vm->onIntent(I::Arrange{LibraryArrangement::PUBLISHER});
    const LibraryState before = collect(*vm);
    ASSERT_EQ(before.sections.size(), 2u);
    vm->onIntent(I::ToggleFavorite{"z"});
    main->runUntilIdle();
    const LibraryState after = vm->state().value();
    // The section without the changed row must compare equal to the one before, so the toggle
    // touches nothing outside its own section.
    EXPECT_EQ(after.sections[0], before.sections[0]);
    EXPECT_TRUE(after.sections[1].games[0].isFavorite);
    // The toggle reads the repository: a second one takes the mark away again.
    vm->onIntent(I::ToggleFavorite{"z"});
    main->runUntilIdle();
    EXPECT_EQ(vm->state().value(), before);
}

// Rows are sorted by title, so Empty is games[0] and Glass games[1]. The mark needs all of a
// game's tracks: with "g:1" and "g:2" in the playlist Glass is marked, and removing "g:1" alone
// takes the mark away.
TEST_F(LibraryViewModelTest, AGameWhollyInThePlaylistIsMarkedAndItsToggleTakesItOut) {
    setGames({detailOf(gameOf("g", "Glass"), 2), detailOf(gameOf("e", "Empty"), 0)});
    auto vm = model();
    collect(*vm);
    vm->onIntent(I::TogglePlaylist{"g"});
    main->runUntilIdle();
    EXPECT_EQ(playlist->trackIds(), (std::vector<std::string>{"g:1", "g:2"}));
    ASSERT_TRUE(pumpUntil(*main, [&] { return vm->state().value().sections[0].games[1].inPlaylist; }));
    playlist->removeTracks({"g:1"});
    ASSERT_TRUE(pumpUntil(*main, [&] { return !vm->state().value().sections[0].games[1].inPlaylist; }));
    // Glass is only partly in the playlist now, so the toggle adds what is missing, at the end:
    // "g:2", then "g:1". A game without tracks and an unknown id add nothing.
    vm->onIntent(I::TogglePlaylist{"g"});
    vm->onIntent(I::TogglePlaylist{"e"});
    vm->onIntent(I::TogglePlaylist{"unknown"});
    main->runUntilIdle();
    EXPECT_EQ(playlist->trackIds(), (std::vector<std::string>{"g:2", "g:1"}));
}

TEST_F(LibraryViewModelTest, ASlowPlaylistAnswerOvertakenByANewerSetNeverShows) {
    // Two threads are needed: the held answer blocks one, and the newer set must still get through
    // on the other.
    auto workers = std::make_shared<pc::ThreadPool>("workers", "workers", 2);
    setGames({detailOf(gameOf("a", "Alpha"), 1), detailOf(gameOf("b", "Beta"), 1)});
    auto vm = model(std::nullopt, workers);
    collect(*vm);
    // The lists are worked out on the pool, so the rows must be there before the code below
    // indexes into them.
    ASSERT_TRUE(pumpUntil(*main, [&] { return vm->state().value().sections.size() == 1; }));
    catalog->hold();
    playlist->add({"a:1"});
    // Makes sure the catalog has been asked about the first set before the second is added.
    // Otherwise both might be taken together and nothing would be overtaken.
    ASSERT_TRUE(pumpUntil(*main, [&] { return catalog->waiting() == 1; }));
    playlist->add({"b:1"});
    // The newer set reaches the worker the held answer leaves free: once it and main are quiet, it is the newest.
    ASSERT_TRUE(orv::testing::settle(*main, {{*workers, 1}}));
    catalog->release();
    ASSERT_TRUE(pumpUntil(*main, [&] {
        const LibraryState now = vm->state().value();
        return now.sections[0].games[0].inPlaylist && now.sections[0].games[1].inPlaylist;
    }));
    // The last state alone would not reveal a brief wrong one, so all collected states are
    // checked. The late answer for {"a:1"} would show Alpha marked and Beta not. States from
    // before the games arrived have no sections and are skipped.
    for (const LibraryState& state : states) {
        if (!state.sections.empty())
            EXPECT_EQ(state.sections[0].games[0].inPlaylist, state.sections[0].games[1].inPlaylist);
    }
}

// Effects sent while nobody collects are kept for the first collector, up to 64. Of g0 to g64 the
// first 64 arrive in order, and the newest, g64, is dropped.
TEST_F(LibraryViewModelTest, OpenGameEffectsWaitUpToSixtyFour) {
    auto vm = model();
    for (int i = 0; i < 65; ++i)
        vm->onIntent(I::OpenGame{"g" + std::to_string(i)});
    std::vector<std::string> opened;
    auto subscription = vm->effects().collect(main, [&](const LibraryEffect& e) {
        opened.push_back(std::get<LibraryEffect::NavigateToGame>(e.value).gameId);
    });
    main->runUntilIdle();
    ASSERT_EQ(opened.size(), 64u);
    EXPECT_EQ(opened.front(), "g0");
    EXPECT_EQ(opened.back(), "g63");
}

// The model holds on to its sources for a while after its last collector leaves. At 4999 ms it is
// still subscribed, at 5000 ms no longer. The dispatcher's clock is moved by hand, so the test
// does not wait in real time.
TEST_F(LibraryViewModelTest, TheSourcesAreReleasedAtFiveSeconds) {
    auto vm = model();
    collect(*vm);
    collecting.unsubscribe();
    main->advanceTimeBy(4999);
    EXPECT_GT(catalog->games.subscriptionCount(), 0u);
    main->advanceTimeBy(1);
    EXPECT_EQ(catalog->games.subscriptionCount(), 0u);
    EXPECT_EQ(catalog->building.subscriptionCount(), 0u);
}

// The games library over `catalog` with favourites and playlist in memory, its lists worked out on the pools.
std::shared_ptr<LibraryViewModel> overRealCatalog(ui::lifecycle::ViewModelStore& store,
                                                  std::shared_ptr<core::catalogdata::CatalogRepository> catalog) {
    // The repositories are created inside the factory, so they belong to the model alone and start
    // out empty.
    return store.getOrCreate<LibraryViewModel>("", [&] {
        return std::make_shared<LibraryViewModel>(
            catalog, std::make_shared<core::userdata::UnsavedFavoritesRepository>([] { return std::int64_t{1}; }),
            std::make_shared<core::userdata::UnsavedPlaylistRepository>(), std::nullopt, pc::Dispatchers::background());
    });
}

TEST(LibraryViewModelRealCatalogTest, ABuildWithoutGamesIsLoadingAndNewGamesReachTheFilter) {
    // Declared first and so destroyed last, after the database and the model that use the file
    // inside it.
    orv::testing::TempDir dir;
    auto main = pc::MainDispatcher::forTests();
    auto catalogDb = core::database::createCatalogDatabase(dir / "catalog.db");
    // Written before the repository exists, so its first answer already reports a build in
    // progress.
    catalogDb->catalogDao().putMeta({"seed_in_progress", "1"});
    pc::MutableStateFlow<std::string> language{std::string("en")};
    auto catalog = core::catalogdata::createCatalogRepository(catalogDb, language, pc::Dispatchers::background());
    ui::lifecycle::ViewModelStore store{main};
    auto vm = overRealCatalog(store, catalog);
    auto collecting = vm->state().collect(main, [](const LibraryState&) {});
    // The catalog answers from the pools; once all it started has ended, the state is still loading.
    ASSERT_TRUE(orv::testing::settle(*main, {*pc::Dispatchers::io(), *pc::Dispatchers::background()}));
    EXPECT_TRUE(vm->state().value().isLoading);

    auto contents = core::database::testing::smallCatalog(1);
    // Brings a third console beside the two of the small catalog. The wait for three consoles
    // below thus ends only when the new games have reached the filter.
    contents.games.push_back({"gg", "Gear Game", "GG", 1991, std::nullopt, std::nullopt, std::nullopt});
    catalogDb->catalogDao().replaceCatalog(contents);
    // Removed only after the games are in. The other way round, there would be a moment with no
    // build running and nothing to list.
    catalogDb->catalogDao().deleteMeta("seed_in_progress");
    ASSERT_TRUE(pumpUntil(*main, [&] { return vm->state().value().consoles.size() == 3; }));
    EXPECT_FALSE(vm->state().value().isLoading);
    // Game Gear was added last but stands in the middle, so the filter does not follow the order
    // of insertion.
    EXPECT_EQ(vm->state().value().consoles, (std::vector<Console>{Console::NES, Console::GAME_GEAR, Console::SNES}));
}

// catalog.db held exclusively by another program: the list says it cannot read (still loading, nothing listed), and
// once the other program lets go the catalog's queries read again by themselves and the games show.
TEST(LibraryViewModelRealCatalogTest, ALockedCatalogSaysSoAndListsItsGamesOnceItCanBeRead) {
    orv::testing::TempDir dir;
    const auto path = dir / "catalog.db";
    // The handle is a temporary, let go at the end of the statement, before the locker opens the
    // same file.
    core::database::createCatalogDatabase(path)->catalogDao().replaceCatalog(core::database::testing::smallCatalog(1));
    // Kept in a unique_ptr so that the test can close this connection midway with reset().
    auto locker = std::make_unique<SQLite::Database>(path.string(), SQLite::OPEN_READWRITE);
    // In SQLite's WAL mode BEGIN EXCLUSIVE by itself still lets others read; exclusive locking
    // mode keeps them out there too.
    locker->exec("PRAGMA locking_mode = EXCLUSIVE");
    locker->exec("BEGIN EXCLUSIVE");
    locker->exec("CREATE TABLE held (x INTEGER)");  // takes the lock that shuts the readers out

    auto main = pc::MainDispatcher::forTests();
    // Opened while the lock is held: this has to succeed, so that the failure shows up in the
    // model's state and not as an exception here.
    auto catalogDb = core::database::createCatalogDatabase(path);
    pc::MutableStateFlow<std::string> language{std::string("en")};
    auto catalog = core::catalogdata::createCatalogRepository(catalogDb, language, pc::Dispatchers::background());
    ui::lifecycle::ViewModelStore store{main};
    auto vm = overRealCatalog(store, catalog);
    auto collecting = vm->state().collect(main, [](const LibraryState&) {});
    ASSERT_TRUE(pumpUntil(*main, [&] { return vm->state().value().cannotRead; }));
    EXPECT_TRUE(vm->state().value().isLoading);
    EXPECT_TRUE(vm->state().value().sections.empty());

    // Closing the connection rolls back its open transaction, so the table `held` never reaches
    // the file, and gives up the lock.
    locker.reset();
    // The games and the cleared flag may come in separate states, so each has its own wait and
    // neither order is assumed.
    ASSERT_TRUE(pumpUntil(*main, [&] { return !vm->state().value().sections.empty(); }));
    ASSERT_TRUE(pumpUntil(*main, [&] { return !vm->state().value().cannotRead; }));
    EXPECT_FALSE(vm->state().value().isLoading);
}

}  // namespace
}  // namespace orv::feature::library
