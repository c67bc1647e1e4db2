#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/userdata/UnsavedPlaylistRepository.hpp"
#include "feature/favorites/FavoritesViewModel.hpp"
#include "feature/favorites/tests/FavoritesFakes.hpp"
#include "platform/concurrent/MainDispatcher.hpp"
#include "platform/concurrent/ThreadPool.hpp"
#include "testing/WaitUntil.hpp"

namespace orv::feature::favorites {
namespace {

namespace pc = platform::concurrent;
using testing::FakeCatalog;
using testing::FakeController;
using testing::GatedFavorites;

// The view model over fakes on a hand-pumped main dispatcher, which also stands in for "list-workers" and the IO
// pool, so every step runs when the test pumps.
class FavoritesViewModelTest : public ::testing::Test {
  protected:
    std::shared_ptr<pc::MainDispatcher> main = pc::MainDispatcher::forTests();
    std::shared_ptr<GatedFavorites> favorites = std::make_shared<GatedFavorites>();
    std::shared_ptr<FakeCatalog> catalog = std::make_shared<FakeCatalog>();
    std::shared_ptr<FakeController> controller = std::make_shared<FakeController>();
    std::shared_ptr<core::userdata::UnsavedPlaylistRepository> playlist =
        std::make_shared<core::userdata::UnsavedPlaylistRepository>();
    std::atomic<int> assemblies{0};
    ui::lifecycle::ViewModelStore store{main};
    std::shared_ptr<FavoritesViewModel> model;
    std::vector<FavoritesState> states;
    pc::Subscription collection;

    void SetUp() override {
        catalog->addGame("g1", "Alpha", "Pub", 2, "art:alpha");
        catalog->addGame("g2", "Beta", std::nullopt, 1);
        catalog->addGame("g3", "Gamma", std::nullopt, 0);
        catalog->addTrack("t1", "g1", "One", 1, 1000);
        catalog->addTrack("t2", "g1", std::nullopt, 2);
        catalog->addTrack("t3", "g2", "Three", 1);
        model = store.getOrCreate<FavoritesViewModel>("", [&] {
            return std::make_shared<FavoritesViewModel>(
                favorites, catalog, controller, playlist, main,
                FavoritesViewModelOptions{.io = main, .assemble = [this](const FavoritesInputs& inputs) {
                                              ++assemblies;
                                              return assembleFavorites(inputs);
                                          }});
        });
    }
    void TearDown() override {
        collection.unsubscribe();
        store.clear();
        main->runUntilIdle();
    }

    void collect() {
        collection = model->state().collect(main, [this](const FavoritesState& s) { states.push_back(s); });
        main->runUntilIdle();
    }
    const FavoritesState& last() { return states.back(); }
    void markGame(const std::string& id) { favorites->inner.setGameFavorite(id, true); }
    void markTrack(const std::string& id) { favorites->inner.setTrackFavorite(id, true); }
    void send(const FavoritesIntent& intent) {
        model->onIntent(intent);
        main->runUntilIdle();
    }
    std::vector<std::string> queuedIds(std::size_t at) {
        std::vector<std::string> out;
        for (const auto& item : controller->queues.at(at).items)
            out.push_back(item.id);
        return out;
    }
};

TEST_F(FavoritesViewModelTest, AssemblesKnownFavoritesWithTheirCatalogFacesAndLeavesUnknownIdsOut) {
    EXPECT_TRUE(model->state().value().isLoading);
    markGame("g2");
    markGame("g1");
    markGame("gone");
    markTrack("t2");
    markTrack("t1");
    markTrack("lost");
    collect();
    ASSERT_FALSE(last().isLoading);
    ASSERT_EQ(last().games.size(), 2u);
    EXPECT_EQ(last().games[0], (FavoriteGameItem{.id = "g1",
                                                 .title = "Alpha",
                                                 .publisher = "Pub",
                                                 .trackCount = 2,
                                                 .isFavorite = true,
                                                 .artwork = "art:alpha",
                                                 .inPlaylist = false}));
    EXPECT_EQ(last().games[1].artwork, "emblem:g2");
    EXPECT_EQ(last().games[1].publisher, std::nullopt);
    ASSERT_EQ(last().tracks.size(), 2u);
    EXPECT_EQ(last().tracks[0], (FavoriteTrackItem{.id = "t1",
                                                   .title = "One",
                                                   .position = 1,
                                                   .gameTitle = "Alpha",
                                                   .lengthMs = 1000,
                                                   .isCurrent = false,
                                                   .isFavorite = true,
                                                   .inPlaylist = false,
                                                   .artwork = "emblem:g1"}));
    EXPECT_EQ(last().tracks[1].id, "t2");  // untitled last

    // Nothing at all is a state too, no longer loading.
    favorites->inner.setGameFavorite("g1", false);
    favorites->inner.setGameFavorite("g2", false);
    favorites->inner.setGameFavorite("gone", false);
    favorites->inner.setTrackFavorite("t1", false);
    favorites->inner.setTrackFavorite("t2", false);
    main->runUntilIdle();
    EXPECT_EQ(last(), (FavoritesState{.isLoading = false, .games = {}, .tracks = {}}));
}

TEST_F(FavoritesViewModelTest, InPlaylistFollowsThePlaylistRule) {
    markGame("g1");
    markGame("g3");  // no catalog tracks
    markTrack("t3");
    collect();
    for (const auto& g : last().games)
        EXPECT_FALSE(g.inPlaylist) << g.id;  // empty playlist: none
    playlist->add({"t1", "t2"});             // all of g1's tracks, none of them a favourite
    main->runUntilIdle();
    ASSERT_EQ(last().games.size(), 2u);
    EXPECT_TRUE(last().games[0].inPlaylist);
    EXPECT_FALSE(last().games[1].inPlaylist);  // a game without tracks never has it
    EXPECT_FALSE(last().tracks[0].inPlaylist);
    playlist->add({"t3"});
    playlist->removeTracks({"t2"});
    main->runUntilIdle();
    EXPECT_FALSE(last().games[0].inPlaylist);
    EXPECT_TRUE(last().tracks[0].inPlaylist);
}

// The rule on the pure assembly, whatever order the catalog lists the tracks in: a game's tracks apart from each
// other, or an outside track after the listed ones.
TEST(AssembleFavoritesTest, InPlaylistHoldsForEveryCatalogOrder) {
    const auto listing = [](std::string id, std::string game) {
        core::model::TrackListing l;
        l.track.id = std::move(id);
        l.track.gameId = std::move(game);
        return l;
    };
    std::vector<core::model::Game> games(3);
    games[0].id = "a";
    games[1].id = "b";
    games[2].id = "c";
    const std::vector<std::string> gameIds{"a", "b", "c"};
    const std::vector<std::string> noTracks;
    const Marks marks;
    const std::optional<std::string> current;
    const std::set<std::string> playlist{"a1", "a2", "b1", "c2"};
    struct Case {
        const char* name;
        std::vector<core::model::TrackListing> listings;
        std::vector<bool> expected;  // a, b, c
    };
    const std::vector<Case> cases{
        {"grouped",
         {listing("a1", "a"), listing("a2", "a"), listing("b1", "b"), listing("c1", "c"), listing("c2", "c")},
         {true, true, false}},
        {"interleaved",
         {listing("a1", "a"), listing("c2", "c"), listing("b1", "b"), listing("a2", "a"), listing("c1", "c")},
         {true, true, false}},
        {"the outside track last, after another game",
         {listing("c2", "c"), listing("a1", "a"), listing("c1", "c")},
         {true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FavoritesState state =
            assembleFavorites({gameIds, noTracks, marks, games, c.listings, current, playlist});
        ASSERT_EQ(state.games.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(state.games[i].inPlaylist, c.expected[i]) << state.games[i].id;
    }
}

TEST_F(FavoritesViewModelTest, ExactlyTheCurrentTrackIsCurrentAndPositionsCostNoAssembly) {
    markTrack("t1");
    markTrack("t3");
    collect();
    controller->setCurrent("t3");
    main->runUntilIdle();
    ASSERT_EQ(last().tracks.size(), 2u);
    EXPECT_FALSE(last().tracks[0].isCurrent);
    EXPECT_TRUE(last().tracks[1].isCurrent);
    const int before = assemblies.load();
    for (int i = 1; i <= 100; ++i) {
        controller->flow.update([i](playback::api::PlayerState s) {
            s.positionMs = i * 100;
            return s;
        });
        main->runUntilIdle();
    }
    EXPECT_EQ(assemblies.load(), before);
    controller->setCurrent(std::nullopt);
    main->runUntilIdle();
    EXPECT_EQ(assemblies.load(), before + 1);
    for (const auto& t : last().tracks)
        EXPECT_FALSE(t.isCurrent);
}

TEST_F(FavoritesViewModelTest, AnUnmarkedGameKeepsItsRowAndMarkingItAgainGivesOneRow) {
    markGame("g1");
    collect();
    send(ToggleGame{"g1"});
    ASSERT_EQ(last().games.size(), 1u);
    EXPECT_FALSE(last().games[0].isFavorite);
    EXPECT_EQ(model->marks().value().games, (std::set<std::string>{"g1"}));
    send(ToggleGame{"g1"});
    ASSERT_EQ(last().games.size(), 1u);
    EXPECT_TRUE(last().games[0].isFavorite);
    EXPECT_EQ(favorites->writes(), (std::vector<std::string>{"-g1", "+g1"}));
    // Unmarked elsewhere in the app: not marked here, so the row goes.
    favorites->inner.setGameFavorite("g1", false);
    main->runUntilIdle();
    EXPECT_EQ(last().games.size(), 1u);  // still marked from before
    favorites->inner.setGameFavorite("g2", true);
    main->runUntilIdle();
    favorites->inner.setGameFavorite("g2", false);
    main->runUntilIdle();
    ASSERT_EQ(last().games.size(), 1u);
    EXPECT_EQ(last().games[0].id, "g1");
}

TEST_F(FavoritesViewModelTest, PlayQueuesTheListedFavoritesInListOrder) {
    send(PlayAllTracks{});  // before the first assembly
    EXPECT_TRUE(controller->queues.empty());
    markTrack("t1");
    markTrack("t2");
    markTrack("t3");
    collect();
    send(ToggleTrack{"t3"});  // "Three" sorts between "One" and the untitled t2
    ASSERT_EQ(last().tracks.size(), 3u);

    send(PlayTrack{"t3"});
    ASSERT_EQ(controller->queues.size(), 1u);
    EXPECT_EQ(queuedIds(0), (std::vector<std::string>{"t1", "t3", "t2"}));
    EXPECT_EQ(controller->queues[0].startIndex, 1);
    EXPECT_TRUE(controller->queues[0].play);
    EXPECT_EQ(controller->queues[0].items[0].metadata, (playback::api::PlaybackMetadata{.title = "One",
                                                                                        .album = "Alpha",
                                                                                        .artist = std::nullopt,
                                                                                        .artworkUri = "emblem:g1",
                                                                                        .year = std::nullopt}));
    EXPECT_EQ(controller->queues[0].items[2].metadata.title, "");

    send(PlayAllTracks{});
    ASSERT_EQ(controller->queues.size(), 2u);
    EXPECT_EQ(queuedIds(1), (std::vector<std::string>{"t1", "t2"}));
    EXPECT_EQ(controller->queues[1].startIndex, 0);

    send(PlayTrack{"nope"});
    EXPECT_EQ(controller->queues.size(), 2u);
    send(ToggleTrack{"t1"});
    send(ToggleTrack{"t2"});
    send(PlayAllTracks{});  // only unmarked rows are listed
    EXPECT_EQ(controller->queues.size(), 2u);
}

TEST_F(FavoritesViewModelTest, PlaylistTogglesHandTheRepositoryTheRightIds) {
    collect();
    send(ToggleGameInPlaylist{"g1"});
    EXPECT_EQ(playlist->trackIds(), (std::vector<std::string>{"t1", "t2"}));
    send(ToggleGameInPlaylist{"unknown"});
    EXPECT_EQ(playlist->trackIds(), (std::vector<std::string>{"t1", "t2"}));
    send(ToggleGameInPlaylist{"g1"});
    EXPECT_TRUE(playlist->trackIds().empty());
    send(ToggleTrackInPlaylist{"t3"});
    EXPECT_EQ(playlist->trackIds(), (std::vector<std::string>{"t3"}));
    send(ToggleTrackInPlaylist{"t3"});
    EXPECT_TRUE(playlist->trackIds().empty());
}

TEST_F(FavoritesViewModelTest, EachOpenGameIsOneEffectAndThe65thWaitingOneIsDropped) {
    std::vector<std::string> opened;
    send(OpenGame{"g1"});
    send(OpenGame{"g1"});
    for (int i = 0; i < 70; ++i)
        model->onIntent(OpenGame{"n" + std::to_string(i)});
    auto effects = model->effects().collect(
        main, [&](const FavoritesEffect& effect) { opened.push_back(std::get<NavigateToGame>(effect).gameId); });
    main->runUntilIdle();
    ASSERT_EQ(opened.size(), 64u);
    EXPECT_EQ(opened[0], "g1");
    EXPECT_EQ(opened[1], "g1");
    EXPECT_EQ(opened[63], "n61");
    send(OpenGame{"later"});
    EXPECT_EQ(opened.back(), "later");
}

// Two clicks on one heart while the first write is still running: the second waits for it and reads its result,
// so the track ends as it began, both writes in order.
TEST_F(FavoritesViewModelTest, TwoQuickTogglesOfOneHeartRunOneAfterTheOther) {
    auto pool = std::make_shared<pc::ThreadPool>("test-io", "test-io", 2);
    store.clear();
    model = store.getOrCreate<FavoritesViewModel>("", [&] {
        return std::make_shared<FavoritesViewModel>(favorites, catalog, controller, playlist, main,
                                                    FavoritesViewModelOptions{.io = pool});
    });
    markTrack("t1");
    collect();
    favorites->hold();
    model->onIntent(ToggleTrack{"t1"});
    model->onIntent(ToggleTrack{"t1"});
    auto pumpUntil = [&](auto done) { return orv::testing::pumpUntil(*main, done); };
    ASSERT_TRUE(pumpUntil([&] { return favorites->waiting() == 1; }));
    main->runUntilIdle();
    EXPECT_EQ(favorites->waiting(), 1u);  // the second job waits for the lock, not at the store
    favorites->releaseOne();
    ASSERT_TRUE(pumpUntil([&] { return favorites->waiting() == 1 && favorites->writes().size() == 1; }));
    favorites->releaseOne();
    ASSERT_TRUE(pumpUntil([&] { return favorites->writes().size() == 2; }));
    EXPECT_EQ(favorites->writes(), (std::vector<std::string>{"-t1", "+t1"}));
    ASSERT_TRUE(pumpUntil([&] { return !states.empty() && last().tracks.size() == 1 && last().tracks[0].isFavorite; }));
    store.clear();
}

}  // namespace
}  // namespace orv::feature::favorites
