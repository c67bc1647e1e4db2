#include "feature/library/TracksViewModel.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/catalogdata/RoomCatalogRepository.hpp"
#include "core/database/CatalogDatabase.hpp"
#include "core/database/tests/CatalogFixtures.hpp"
#include "core/userdata/UnsavedFavoritesRepository.hpp"
#include "core/userdata/UnsavedPlaylistRepository.hpp"
#include "feature/library/tests/PumpUntil.hpp"
#include "platform/concurrent/MainDispatcher.hpp"
#include "platform/concurrent/ThreadPool.hpp"
#include "testing/TempDir.hpp"
#include "testing/fakes/FakeCatalogRepository.hpp"
#include "testing/fakes/FakePlaybackController.hpp"
#include "testing/fakes/RecordBuilders.hpp"

namespace orv::feature::library {
namespace {

namespace pc = platform::concurrent;
using core::model::Console;
using core::model::GameSystem;
using testing::fakes::detailOf;
using testing::fakes::gameOf;
using testing::fakes::listingOf;
using testing::fakes::listingsOf;
using testing::fakes::trackOf;
using I = TracksIntent;
using tests::pumpUntil;

std::vector<std::string> ids(const TracksState& state) {
    std::vector<std::string> out;
    for (const TrackRowItem& row : state.tracks)
        out.push_back(row.id);
    return out;
}

struct TracksViewModelTest : ::testing::Test {
    std::shared_ptr<pc::MainDispatcher> main = pc::MainDispatcher::forTests();
    std::shared_ptr<testing::fakes::FakeCatalogRepository> catalog =
        std::make_shared<testing::fakes::FakeCatalogRepository>();
    std::shared_ptr<testing::fakes::FakePlaybackController> player =
        std::make_shared<testing::fakes::FakePlaybackController>();
    std::shared_ptr<core::userdata::UnsavedFavoritesRepository> favorites =
        std::make_shared<core::userdata::UnsavedFavoritesRepository>([] { return std::int64_t{1}; });
    std::shared_ptr<core::userdata::UnsavedPlaylistRepository> playlist =
        std::make_shared<core::userdata::UnsavedPlaylistRepository>();
    ui::lifecycle::ViewModelStore store{main};
    std::vector<TracksState> states;
    pc::Subscription collecting;

    std::shared_ptr<TracksViewModel> model() {
        return store.getOrCreate<TracksViewModel>(
            "", [&] { return std::make_shared<TracksViewModel>(catalog, player, favorites, playlist, main, main); });
    }
    TracksState collect(TracksViewModel& vm) {
        collecting = vm.state().collect(main, [this](const TracksState& s) { states.push_back(s); });
        main->runUntilIdle();
        return vm.state().value();
    }
    TracksState after(TracksViewModel& vm, const TracksIntent& intent) {
        vm.onIntent(intent);
        main->runUntilIdle();
        return vm.state().value();
    }
};

TEST_F(TracksViewModelTest, LoadingOnlyWhileBuildingWithoutTracks) {
    catalog->allTracks.withhold();
    auto vm = model();
    EXPECT_EQ(collect(*vm), TracksState{});
    catalog->building.set(true);
    catalog->allTracks.set({});
    main->runUntilIdle();
    EXPECT_TRUE(vm->state().value().isLoading);
    catalog->allTracks.set(listingsOf({detailOf(gameOf("z", "Zelda"), 2)}));
    main->runUntilIdle();
    EXPECT_FALSE(vm->state().value().isLoading);
    // A search that finds nothing during the build is no loading: the catalog has tracks.
    EXPECT_FALSE(after(*vm, I::QueryChanged{"nothing like it"}).isLoading);
    catalog->allTracks.set({});
    catalog->building.set(false);
    main->runUntilIdle();
    EXPECT_FALSE(vm->state().value().isLoading);
    EXPECT_TRUE(vm->state().value().tracks.empty());
}

TEST_F(TracksViewModelTest, AChosenConsoleAppliesWhileItHasTracks) {
    const auto nes = listingsOf({detailOf(gameOf("m", "Mario", GameSystem::NES), 1)});
    const auto gg = listingsOf({detailOf(gameOf("s", "Sonic", GameSystem::GG), 1)});
    auto both = nes;
    both.insert(both.end(), gg.begin(), gg.end());
    catalog->allTracks.set(both);
    auto vm = model();
    collect(*vm);
    TracksState state = after(*vm, I::FilterByConsole{Console::GAME_GEAR});
    EXPECT_EQ(state.console, Console::GAME_GEAR);
    EXPECT_EQ(ids(state), std::vector<std::string>{"s:1"});
    // The filter leaves the consoles as they are; so does a search.
    EXPECT_EQ(state.consoles, (std::vector<Console>{Console::NES, Console::GAME_GEAR}));
    EXPECT_EQ(after(*vm, I::QueryChanged{"zzz"}).consoles, (std::vector<Console>{Console::NES, Console::GAME_GEAR}));
    vm->onIntent(I::QueryChanged{""});

    catalog->allTracks.set(nes);
    main->runUntilIdle();
    state = vm->state().value();
    EXPECT_EQ(state.console, std::nullopt);
    EXPECT_EQ(ids(state), std::vector<std::string>{"m:1"});
    catalog->allTracks.set(both);
    main->runUntilIdle();
    EXPECT_EQ(vm->state().value().console, Console::GAME_GEAR);
    EXPECT_EQ(ids(vm->state().value()), std::vector<std::string>{"s:1"});
    EXPECT_EQ(ids(after(*vm, I::FilterByConsole{std::nullopt})), (std::vector<std::string>{"m:1", "s:1"}));
}

TEST_F(TracksViewModelTest, GameFiltersInPlaceTitleRanks) {
    const auto game = gameOf("g", "Quest");
    catalog->allTracks.set({listingOf(trackOf("1", "g", 1, "Abyss"), game),
                            listingOf(trackOf("2", "g", 2, "Byway"), game),
                            listingOf(trackOf("3", "g", 3, "Cab"), game)});
    auto vm = model();
    EXPECT_EQ(ids(collect(*vm)), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(ids(after(*vm, I::QueryChanged{"b"})), (std::vector<std::string>{"2", "1", "3"}));
    const TracksState byGame = after(*vm, I::Arrange{TrackArrangement::GAME});
    EXPECT_EQ(byGame.arrangement, TrackArrangement::GAME);
    EXPECT_EQ(byGame.query, "b");
    EXPECT_EQ(ids(byGame), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(ids(after(*vm, I::QueryChanged{"ab"})), (std::vector<std::string>{"1", "3"}));
}

// The rows a model shows under an arrangement and a console, whatever it showed before, are those of a model that
// starts with them; also after the catalog delivers other tracks.
TEST_F(TracksViewModelTest, ArrangementsAndConsolesInAnyOrderShowTheRowsOfAModelStartedWithThem) {
    const auto sonic = gameOf("s", "Sonic", GameSystem::GG);
    const auto mario = gameOf("m", "Mario", GameSystem::NES);
    const auto quest = gameOf("q", "quest", GameSystem::NES);
    std::vector<core::model::TrackListing> tracks = {
        listingOf(trackOf("s1", "s", 1, "Zone"), sonic),       listingOf(trackOf("m1", "m", 1, "Athletic"), mario),
        listingOf(trackOf("q1", "q", 1, std::nullopt), quest), listingOf(trackOf("s2", "s", 2, "athletic"), sonic),
        listingOf(trackOf("m2", "m", 2, std::nullopt), mario), listingOf(trackOf("q2", "q", 2, "Zone"), quest),
        listingOf(trackOf("m3", "m", 3, "Castle"), mario)};
    catalog->allTracks.set(tracks);
    auto vm = model();
    collect(*vm);
    struct Choice {
        TrackArrangement arrangement;
        std::optional<Console> console;
    };
    const std::vector<Choice> visits = {
        {TrackArrangement::GAME, std::nullopt},       {TrackArrangement::TITLE, Console::NES},
        {TrackArrangement::GAME, Console::NES},       {TrackArrangement::TITLE, std::nullopt},
        {TrackArrangement::GAME, Console::GAME_GEAR}, {TrackArrangement::TITLE, Console::GAME_GEAR},
        {TrackArrangement::GAME, std::nullopt}};
    const auto expectAsAFreshModel = [&](const Choice& choice, const std::string& when) {
        SCOPED_TRACE(when);
        vm->onIntent(I::Arrange{choice.arrangement});
        vm->onIntent(I::FilterByConsole{choice.console});
        main->runUntilIdle();
        ui::lifecycle::ViewModelStore freshStore{main};
        auto fresh = freshStore.getOrCreate<TracksViewModel>(
            "", [&] { return std::make_shared<TracksViewModel>(catalog, player, favorites, playlist, main, main); });
        fresh->onIntent(I::Arrange{choice.arrangement});
        fresh->onIntent(I::FilterByConsole{choice.console});
        auto watching = fresh->state().collect(main, [](const TracksState&) {});
        main->runUntilIdle();
        EXPECT_EQ(vm->state().value(), fresh->state().value());
        EXPECT_FALSE(ids(vm->state().value()).empty());
        watching.unsubscribe();
        freshStore.clear();
        main->runUntilIdle();
    };
    for (std::size_t i = 0; i < visits.size(); ++i)
        expectAsAFreshModel(visits[i], "visit " + std::to_string(i));
    // Another delivery: the orders are those of the new tracks.
    std::reverse(tracks.begin(), tracks.end());
    tracks.push_back(listingOf(trackOf("m4", "m", 4, "Bonus"), mario));
    catalog->allTracks.set(tracks);
    main->runUntilIdle();
    for (std::size_t i = 0; i < visits.size(); ++i)
        expectAsAFreshModel(visits[i], "after the delivery, visit " + std::to_string(i));
}

TEST_F(TracksViewModelTest, ThePlayerMarksItsTrackAndPositionReportsEmitNothing) {
    catalog->allTracks.set(listingsOf({detailOf(gameOf("g", "Game"), 3)}));
    auto vm = model();
    collect(*vm);
    const TracksState before = vm->state().value();
    player->setCurrent({"g:1", "g:2"}, 1);
    main->runUntilIdle();
    // Only the row whose mark changed is made again; the others are the rows of the state before.
    EXPECT_EQ(&vm->state().value().tracks[0], &before.tracks[0]);
    EXPECT_NE(&vm->state().value().tracks[1], &before.tracks[1]);
    EXPECT_EQ(&vm->state().value().tracks[2], &before.tracks[2]);
    std::vector<bool> marks;
    for (const TrackRowItem& row : vm->state().value().tracks)
        marks.push_back(row.isCurrent);
    EXPECT_EQ(marks, (std::vector<bool>{false, true, false}));

    const size_t emitted = states.size();
    for (std::int64_t position : {250, 500, 750}) {
        player->playerState.update([&](playback::api::PlayerState s) {
            s.positionMs = position;
            return s;
        });
        main->runUntilIdle();
    }
    EXPECT_EQ(states.size(), emitted);
    player->setCurrent({}, -1);
    main->runUntilIdle();
    for (const TrackRowItem& row : vm->state().value().tracks)
        EXPECT_FALSE(row.isCurrent);
}

TEST_F(TracksViewModelTest, PlayTrackQueuesFromTheShownRow) {
    catalog->allTracks.set(listingsOf({detailOf(gameOf("g", "Game"), 250)}));
    auto vm = model();
    vm->onIntent(I::Arrange{TrackArrangement::GAME});  // game order: the 11th row is g:11
    collect(*vm);
    ASSERT_EQ(vm->state().value().tracks.size(), 250u);
    vm->onIntent(I::PlayTrack{"g:11"});
    vm->onIntent(I::PlayTrack{"gone"});
    ASSERT_EQ(player->queues.size(), 1u);
    EXPECT_EQ(player->queues[0].items.size(), 100u);
    EXPECT_EQ(player->queues[0].items.front().id, "g:11");
    EXPECT_EQ(player->queues[0].items.back().id, "g:110");
    EXPECT_EQ(player->queues[0].startIndex, 0);
    EXPECT_TRUE(player->queues[0].play);
    vm->onIntent(I::PlayTrack{"g:250"});
    EXPECT_EQ(player->queues.back().items.size(), 1u);
}

TEST_F(TracksViewModelTest, TogglesDecideFromTheRepositories) {
    catalog->allTracks.set(listingsOf({detailOf(gameOf("g", "Game"), 2)}));
    auto vm = model();
    collect(*vm);
    favorites->setTrackFavorite("g:1", true);
    main->runUntilIdle();
    ASSERT_TRUE(vm->state().value().tracks[0].isFavorite);
    vm->onIntent(I::ToggleFavorite{"g:1"});
    vm->onIntent(I::ToggleFavorite{"g:2"});
    main->runUntilIdle();
    EXPECT_FALSE(vm->state().value().tracks[0].isFavorite);
    EXPECT_TRUE(vm->state().value().tracks[1].isFavorite);

    vm->onIntent(I::TogglePlaylist{"g:2"});
    main->runUntilIdle();
    EXPECT_EQ(playlist->trackIds(), std::vector<std::string>{"g:2"});
    ASSERT_TRUE(pumpUntil(*main, [&] { return vm->state().value().tracks[1].inPlaylist; }));
    vm->onIntent(I::TogglePlaylist{"g:2"});
    main->runUntilIdle();
    EXPECT_TRUE(playlist->trackIds().empty());
}

TEST_F(TracksViewModelTest, ARowHiddenWhileItsMarksChangedShowsThemWhenItReturns) {
    catalog->allTracks.set(listingsOf({detailOf(gameOf("g", "Game"), 3)}));
    auto vm = model();
    collect(*vm);
    after(*vm, I::QueryChanged{"track 1"});
    favorites->setTrackFavorite("g:3", true);
    player->setCurrent({"g:3"}, 0);
    playlist->add({"g:3"});
    ASSERT_TRUE(pumpUntil(*main, [&] { return vm->state().value().tracks.size() == 1; }));
    vm->onIntent(I::QueryChanged{""});
    ASSERT_TRUE(pumpUntil(*main, [&] {
        const TracksState now = vm->state().value();
        return now.tracks.size() == 3 && now.tracks[2].inPlaylist;
    }));
    const TracksState now = vm->state().value();
    EXPECT_TRUE(now.tracks[2].isFavorite);
    EXPECT_TRUE(now.tracks[2].isCurrent);
    EXPECT_FALSE(now.tracks[0].isFavorite);
}

TEST_F(TracksViewModelTest, TheSourcesAreReleasedAtFiveSeconds) {
    auto vm = model();
    collect(*vm);
    collecting.unsubscribe();
    main->advanceTimeBy(4999);
    EXPECT_GT(catalog->allTracks.subscriptionCount(), 0u);
    main->advanceTimeBy(1);
    EXPECT_EQ(catalog->allTracks.subscriptionCount(), 0u);
    EXPECT_EQ(catalog->building.subscriptionCount(), 0u);
}

core::database::CatalogContents twoTitledTracks() {
    auto contents = core::database::testing::smallCatalog(2);
    contents.tracks[0].title = "Apple";
    contents.tracks[1].title = "Banana";
    contents.trackLocalizations = {{"s1:0", "ja", "さくら"}, {"s1:1", "ja", "あめ"}};
    return contents;
}

TEST(TracksViewModelRealCatalogTest, TheStateFollowsARebuildAndTheLanguage) {
    orv::testing::TempDir dir;
    auto main = pc::MainDispatcher::forTests();
    auto catalogDb = core::database::createCatalogDatabase(dir / "catalog.db");
    catalogDb->catalogDao().replaceCatalog(twoTitledTracks());
    pc::MutableStateFlow<std::string> language{std::string("en")};
    auto catalog = core::catalogdata::createCatalogRepository(catalogDb, language, pc::Dispatchers::background());
    ui::lifecycle::ViewModelStore store{main};
    auto vm = store.getOrCreate<TracksViewModel>("", [&] {
        return std::make_shared<TracksViewModel>(
            catalog, std::make_shared<testing::fakes::FakePlaybackController>(),
            std::make_shared<core::userdata::UnsavedFavoritesRepository>([] { return std::int64_t{1}; }),
            std::make_shared<core::userdata::UnsavedPlaylistRepository>(), pc::Dispatchers::background());
    });
    auto collecting = vm->state().collect(main, [](const TracksState&) {});
    auto titles = [&] {
        std::vector<std::string> out;
        for (const TrackRowItem& row : vm->state().value().tracks)
            out.push_back(row.title.value_or("-"));
        return out;
    };
    ASSERT_TRUE(pumpUntil(*main, [&] { return titles() == std::vector<std::string>{"Apple", "Banana"}; }));

    language.setValue("ja");
    ASSERT_TRUE(pumpUntil(*main, [&] {
        return titles() == std::vector<std::string>{"あめ", "さくら"};
    })) << ::testing::PrintToString(titles());
    EXPECT_EQ(vm->state().value().tracks[0].gameTitle, "アルファ");

    auto rebuilt = twoTitledTracks();
    rebuilt.tracks.push_back({"s1:2", "g1", "s1", 2, 2, "Cherry", std::nullopt, std::nullopt, std::nullopt});
    catalogDb->catalogDao().replaceCatalog(rebuilt);
    ASSERT_TRUE(pumpUntil(*main, [&] {
        return titles() == std::vector<std::string>{"Cherry", "あめ", "さくら"};
    })) << ::testing::PrintToString(titles());
}

}  // namespace
}  // namespace orv::feature::library
