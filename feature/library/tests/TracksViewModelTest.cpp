/*
 * Sends intents to TracksViewModel and compares the TracksState it publishes with expected rows,
 * marks and flags. The first fixture feeds the model from fakes on one test-driven dispatcher: a
 * test changes a source, drains main, then reads the state. Two tests compare with a reference,
 * either a model newly started with the same choices or rows rebuilt by rowsInOneGo. The later
 * tests use a real catalog database, and the early-rows tests put HeldListings in front of it, so
 * that the state before the full listings arrive can be held against the state after.
 */
#include "feature/library/TracksViewModel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "core/catalogdata/RoomCatalogRepository.hpp"
#include "core/database/CatalogDatabase.hpp"
#include "core/database/tests/CatalogFixtures.hpp"
#include "core/userdata/UnsavedFavoritesRepository.hpp"
#include "core/userdata/UnsavedPlaylistRepository.hpp"
#include "feature/library/LibraryArrangement.hpp"
#include "platform/concurrent/MainDispatcher.hpp"
#include "platform/concurrent/ThreadPool.hpp"
#include "testing/TempDir.hpp"
#include "testing/WaitUntil.hpp"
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
using orv::testing::pumpUntil;

// Keeps the order of the rows, so comparing its result checks ranking and filtering at once.
std::vector<std::string> ids(const TracksState& state) {
    std::vector<std::string> out;
    for (const TrackRowItem& row : state.tracks)
        out.push_back(row.id);
    return out;
}

// Both dispatcher arguments of the model are main, so its work runs in the test's own thread when
// main is drained, and a state read after runUntilIdle has settled. The fakes are members so that
// a test can change them while the model is subscribed to them.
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
    // The callback made in collect() appends here through this. As collecting is declared below
    // states, it is destroyed first, and the subscription goes before the vector it writes to.
    std::vector<TracksState> states;
    pc::Subscription collecting;

    // The store keeps the model under its key, so a second call in the same test gives the same
    // model. A test that needs another one over the same fakes has to use a store of its own.
    std::shared_ptr<TracksViewModel> model() {
        return store.getOrCreate<TracksViewModel>(
            "", [&] { return std::make_shared<TracksViewModel>(catalog, player, favorites, playlist, main, main); });
    }
    // Subscribes before draining, because the model follows its sources for the sake of a
    // collector; without one, the value read would not reflect what a test sets. Each emission is
    // kept in states, which lets a test check that a change emitted nothing.
    TracksState collect(TracksViewModel& vm) {
        collecting = vm.state().collect(main, [this](const TracksState& s) { states.push_back(s); });
        main->runUntilIdle();
        return vm.state().value();
    }
    // Suits one intent whose effect is checked straight away. Tests that want several changes to
    // land together call onIntent themselves and drain main once.
    TracksState after(TracksViewModel& vm, const TracksIntent& intent) {
        vm.onIntent(intent);
        main->runUntilIdle();
        return vm.state().value();
    }
};

TEST_F(TracksViewModelTest, LoadingOnlyWhileBuildingWithoutTracks) {
    // A withheld source delivers nothing, not even an empty list, so the model stays at its
    // default state although it is collected. That differs from set({}) below, which is a delivery
    // of no tracks.
    catalog->allTracks.withhold();
    auto vm = model();
    EXPECT_EQ(collect(*vm), TracksState{});
    catalog->building.set(true);
    // An empty delivery during a build counts as loading, because tracks may still come. The next
    // step keeps the build running and delivers two tracks, which alone is enough to end the
    // loading.
    catalog->allTracks.set({});
    main->runUntilIdle();
    EXPECT_TRUE(vm->state().value().isLoading);
    catalog->allTracks.set(listingsOf({detailOf(gameOf("z", "Zelda"), 2)}));
    main->runUntilIdle();
    EXPECT_FALSE(vm->state().value().isLoading);
    // A search that finds nothing during the build is no loading: the catalog has tracks.
    EXPECT_FALSE(after(*vm, I::QueryChanged{"nothing like it"}).isLoading);
    // Both sources change before main is drained, so the model settles on an empty catalog with no
    // build running. That is a final answer, shown as an empty list and not as loading.
    catalog->allTracks.set({});
    catalog->building.set(false);
    main->runUntilIdle();
    EXPECT_FALSE(vm->state().value().isLoading);
    EXPECT_TRUE(vm->state().value().tracks.empty());
}

// The chosen console is remembered apart from the one applied. When its tracks leave the catalog
// the state shows no console and every track; when they return the choice applies again without a
// new intent.
TEST_F(TracksViewModelTest, AChosenConsoleAppliesWhileItHasTracks) {
    const auto nes = listingsOf({detailOf(gameOf("m", "Mario", GameSystem::NES), 1)});
    const auto gg = listingsOf({detailOf(gameOf("s", "Sonic", GameSystem::GG), 1)});
    auto both = nes;
    // The Mario track comes first and the Sonic one second, which gives the ids m:1 and s:1 and
    // the two consoles in the order expected below.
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
    // The query has to be cleared before the next delivery, as zzz would hide the m:1 row expected
    // there. It is not drained here; the runUntilIdle after the delivery takes both changes.
    vm->onIntent(I::QueryChanged{""});

    // With only the NES track left, the Game Gear choice would match nothing. The state reports
    // nullopt for the console and shows m:1, so a user is not left with an empty list under a
    // filter that has no tracks.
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

// Under the title arrangement a query also ranks its matches; under the game arrangement it only
// removes rows and leaves the rest in their order.
TEST_F(TracksViewModelTest, GameFiltersInPlaceTitleRanks) {
    const auto game = gameOf("g", "Quest");
    catalog->allTracks.set({listingOf(trackOf("1", "g", 1, "Abyss"), game),
                            listingOf(trackOf("2", "g", 2, "Byway"), game),
                            listingOf(trackOf("3", "g", 3, "Cab"), game)});
    auto vm = model();
    EXPECT_EQ(ids(collect(*vm)), (std::vector<std::string>{"1", "2", "3"}));
    // All three titles contain b, but Byway begins with it and so moves ahead of Abyss and Cab,
    // which keep their order behind it: 2, 1, 3.
    EXPECT_EQ(ids(after(*vm, I::QueryChanged{"b"})), (std::vector<std::string>{"2", "1", "3"}));
    // Changing the arrangement keeps the query. The same three matches now stand in game order, 1,
    // 2, 3, with no ranking by where the b is found.
    const TracksState byGame = after(*vm, I::Arrange{TrackArrangement::GAME});
    EXPECT_EQ(byGame.arrangement, TrackArrangement::GAME);
    EXPECT_EQ(byGame.query, "b");
    EXPECT_EQ(ids(byGame), (std::vector<std::string>{"1", "2", "3"}));
    // Abyss and Cab contain ab and Byway does not, so track 2 drops out and the other two stay in
    // place.
    EXPECT_EQ(ids(after(*vm, I::QueryChanged{"ab"})), (std::vector<std::string>{"1", "3"}));
}

// The rows a model shows under an arrangement and a console, whatever it showed before, are those of a model that
// starts with them; also after the catalog delivers other tracks.
TEST_F(TracksViewModelTest, ArrangementsAndConsolesInAnyOrderShowTheRowsOfAModelStartedWithThem) {
    const auto sonic = gameOf("s", "Sonic", GameSystem::GG);
    const auto mario = gameOf("m", "Mario", GameSystem::NES);
    const auto quest = gameOf("q", "quest", GameSystem::NES);
    // The games are interleaved, two tracks are untitled, and Athletic and Zone each occur in two
    // games, once with different case. Delivery order, title order and game order therefore
    // differ, and a row order left over from an earlier choice would show.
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
    // Some steps change only the arrangement, such as the second to the third, and others change
    // the console too. The last visit repeats the first, so a result kept from the start is asked
    // for again after other choices.
    const std::vector<Choice> visits = {
        {TrackArrangement::GAME, std::nullopt},       {TrackArrangement::TITLE, Console::NES},
        {TrackArrangement::GAME, Console::NES},       {TrackArrangement::TITLE, std::nullopt},
        {TrackArrangement::GAME, Console::GAME_GEAR}, {TrackArrangement::TITLE, Console::GAME_GEAR},
        {TrackArrangement::GAME, std::nullopt}};
    // Moves the long-lived model to the choice and compares its whole state, not just the rows,
    // with that of a model that has seen nothing else. The text in when names the visit in a
    // failure message.
    const auto expectAsAFreshModel = [&](const Choice& choice, const std::string& when) {
        SCOPED_TRACE(when);
        vm->onIntent(I::Arrange{choice.arrangement});
        vm->onIntent(I::FilterByConsole{choice.console});
        main->runUntilIdle();
        // The fixture's store would hand back the model already in use under the same key, so the
        // reference model gets its own store.
        ui::lifecycle::ViewModelStore freshStore{main};
        auto fresh = freshStore.getOrCreate<TracksViewModel>(
            "", [&] { return std::make_shared<TracksViewModel>(catalog, player, favorites, playlist, main, main); });
        fresh->onIntent(I::Arrange{choice.arrangement});
        fresh->onIntent(I::FilterByConsole{choice.console});
        // The callback ignores the states: the collection is there only to make the new model
        // follow the shared fakes and build its state.
        auto watching = fresh->state().collect(main, [](const TracksState&) {});
        main->runUntilIdle();
        EXPECT_EQ(vm->state().value(), fresh->state().value());
        // Two empty lists would also be equal, so this makes sure the comparison above was about
        // real rows.
        EXPECT_FALSE(ids(vm->state().value()).empty());
        // The new model reads the same fakes as the long-lived one. Ending its collection,
        // clearing its store and draining main finishes it before the next visit starts another.
        watching.unsubscribe();
        freshStore.clear();
        main->runUntilIdle();
    };
    for (std::size_t i = 0; i < visits.size(); ++i)
        expectAsAFreshModel(visits[i], "visit " + std::to_string(i));
    // Another delivery: the orders are those of the new tracks.
    std::reverse(tracks.begin(), tracks.end());
    // Reversing changes the delivery order of every track but the middle one, and the extra Mario
    // track changes the content. Rows or orders kept from the first delivery would now be wrong in
    // both respects.
    tracks.push_back(listingOf(trackOf("m4", "m", 4, "Bonus"), mario));
    catalog->allTracks.set(tracks);
    main->runUntilIdle();
    for (std::size_t i = 0; i < visits.size(); ++i)
        expectAsAFreshModel(visits[i], "after the delivery, visit " + std::to_string(i));
}

// The rows of a list built in one go from the listings: every track indexed, arranged, filtered by console, its
// search texts packed and matched against the query, and each match made a row with the marks.
std::vector<TrackRowItem> rowsInOneGo(const std::vector<core::model::TrackListing>& listings,
                                      TrackArrangement arrangement, std::optional<Console> console,
                                      const std::string& query, const std::optional<std::string>& current,
                                      const std::set<std::string>& favorites, const std::set<std::string>& playlist) {
    // The kept and matched items are pointers to indexed tracks, so index stays in scope until the
    // last row has been made from them.
    const auto index = indexTracks(std::make_shared<const std::vector<core::model::TrackListing>>(listings));
    auto kept = byConsole(arrangeIndexedTracks(index->pointers(), arrangement), console,
                          [](const IndexedTrack* track) { return core::model::console(track->listing->gameSystem); });
    std::vector<TrackRowItem> rows;
    // The last argument turns ranking on for the title arrangement alone. With the titles Abyss
    // and Byway, the query b gives Byway first by title, while by game both stay where they were.
    for (const IndexedTrack* track :
         matching(packTracks(std::move(kept.items)), query, arrangement == TrackArrangement::TITLE))
        rows.push_back(toRowItem(*track->listing, current, favorites, playlist));
    return rows;
}

// Whatever the model was asked before, and however often a list is searched again or its marks change, its rows
// are those built in one go, for catalogs with ties once folded, untitled tracks, alternate titles, games split by
// the delivery and more than one console; and two states' rows compare equal exactly when their values do.
TEST_F(TracksViewModelTest, TheRowsAreThoseBuiltInOneGoForAnySequenceOfChoices) {
    const auto sonic = gameOf("s", "Sonic", GameSystem::GG);
    const auto mario = gameOf("m", "Mario", GameSystem::NES);
    const auto marioToo = gameOf("m2", "MARIO", GameSystem::SNES);
    const auto quest = gameOf("q", "\u00c9mile's Quest", GameSystem::NES);
    auto alternate = trackOf("q3", "q", 3, "Overworld");
    alternate.alternateTitles = {"Field Zone", "!!"};
    // The catalogs use different track ids, and the choices name ids from both. In the first
    // catalog a2 belongs to no track, so marking it must leave its rows alone. The third catalog
    // is empty, which runs every choice against no tracks at all.
    const std::vector<std::vector<core::model::TrackListing>> catalogs = {
        {listingOf(trackOf("s1", "s", 1, "Zone"), sonic), listingOf(trackOf("m1", "m", 1, "Athletic"), mario),
         listingOf(trackOf("q1", "q", 1, std::nullopt), quest), listingOf(trackOf("s2", "s", 2, "athletic"), sonic),
         listingOf(trackOf("m2", "m", 2, std::nullopt), mario), listingOf(trackOf("q2", "q", 2, "Zone"), quest),
         listingOf(trackOf("m3", "m", 3, "Castle"), mario)},
        {listingOf(trackOf("a1", "m2", 1, "\u00c4pfel"), marioToo), listingOf(trackOf("a2", "m", 1, "apple"), mario),
         listingOf(alternate, quest), listingOf(trackOf("a3", "m2", 2, "R.B.I. Baseball"), marioToo),
         listingOf(trackOf("a4", "m", 2, "!!!"), mario), listingOf(trackOf("a5", "m2", 3, std::nullopt), marioToo),
         listingOf(trackOf("a6", "s", 1, "\u30b5\u30af\u30e9"), sonic),
         listingOf(trackOf("a7", "m", 3, "\u3055\u304f\u3089"), mario)},
        {}};
    // The marks of a choice: the current track (none or an id), one more favourite, the playlist's one track.
    struct Choice {
        TrackArrangement arrangement;
        std::optional<Console> console;
        std::string query;
        std::optional<std::string> current = std::nullopt;
        std::optional<std::string> favorite = std::nullopt;
        std::optional<std::string> inPlaylist = std::nullopt;
    };
    // Neighbouring choices often differ in one respect, which tests each kind of change on top of
    // what is already there. The fifth to the sixth changes only the query and the sixth to the
    // seventh only marks. The eleventh and twelfth are the same, so their rows have to compare
    // equal.
    const std::vector<Choice> choices = {{TrackArrangement::TITLE, std::nullopt, ""},
                                         {TrackArrangement::TITLE, std::nullopt, "zone"},
                                         {TrackArrangement::GAME, std::nullopt, "zone"},
                                         {TrackArrangement::GAME, Console::NES, "a"},
                                         {TrackArrangement::TITLE, Console::NES, "a", "m1", "a2"},
                                         {TrackArrangement::TITLE, Console::NES, "", "m1", "a2"},
                                         {TrackArrangement::TITLE, Console::NES, "", "a2", std::nullopt, "m1"},
                                         {TrackArrangement::GAME, Console::GAME_GEAR, ""},
                                         {TrackArrangement::GAME, Console::GAME_GEAR, "athletic", "s2", "s2", "s2"},
                                         {TrackArrangement::TITLE, std::nullopt, " - ", "s2", "s2", "s2"},
                                         {TrackArrangement::TITLE, std::nullopt, "", std::nullopt, "q2", "a7"},
                                         {TrackArrangement::TITLE, std::nullopt, "", std::nullopt, "q2", "a7"},
                                         {TrackArrangement::TITLE, std::nullopt, "rbi"},
                                         {TrackArrangement::GAME, std::nullopt, "mario z"},
                                         {TrackArrangement::GAME, std::nullopt, ""}};
    for (std::size_t c = 0; c < catalogs.size(); ++c) {
        catalog->allTracks.set(catalogs[c]);
        // Each catalog gets a new store and so a new model, which then lives through all the
        // choices for that catalog.
        ui::lifecycle::ViewModelStore catalogStore{main};
        auto vm = catalogStore.getOrCreate<TracksViewModel>(
            "", [&] { return std::make_shared<TracksViewModel>(catalog, player, favorites, playlist, main, main); });
        auto watching = vm->state().collect(main, [](const TracksState&) {});
        // Favourites add up over the choices, whereas the current track and the playlist are
        // replaced at each one. The expected rows therefore use this growing set: after a2 and
        // then s2, both are favourites.
        std::set<std::string> favoriteIds;
        std::optional<TracksState> before;
        for (std::size_t i = 0; i < choices.size(); ++i) {
            const Choice& choice = choices[i];
            vm->onIntent(I::Arrange{choice.arrangement});
            vm->onIntent(I::FilterByConsole{choice.console});
            vm->onIntent(I::QueryChanged{choice.query});
            // An empty queue with index -1 stands for no current track; otherwise the queue holds
            // the one id at index 0.
            player->setCurrent(choice.current ? std::vector<std::string>{*choice.current} : std::vector<std::string>{},
                               choice.current ? 0 : -1);
            // The insert reports whether the id is new, so a favourite named again by a later
            // choice is not set a second time.
            if (choice.favorite && favoriteIds.insert(*choice.favorite).second)
                favorites->setTrackFavorite(*choice.favorite, true);
            playlist->replace(choice.inPlaylist ? std::vector<std::string>{*choice.inPlaylist}
                                                : std::vector<std::string>{});
            main->runUntilIdle();
            const std::set<std::string> playlistIds =
                choice.inPlaylist ? std::set<std::string>{*choice.inPlaylist} : std::set<std::string>{};
            // A copy of the state, kept as before for the next round, so the rows of two
            // successive states can be compared after the model has moved on.
            const TracksState now = vm->state().value();
            // Compared before any row is made, then by the rows' values.
            if (before)
                EXPECT_EQ(now.tracks == before->tracks, now.tracks.toVector() == before->tracks.toVector())
                    << "catalog " << c << ", choice " << i;
            EXPECT_EQ(now.tracks.toVector(), rowsInOneGo(catalogs[c], choice.arrangement, choice.console, choice.query,
                                                         choice.current, favoriteIds, playlistIds))
                << "catalog " << c << ", choice " << i;
            before = now;
        }
        watching.unsubscribe();
        catalogStore.clear();
        // The favourites repository is shared by the rounds, but favoriteIds starts empty for each
        // catalog. Without this reset, marks from one round would show in the next and not be
        // expected there. The playlist and player need no reset, as the first choice sets both to
        // nothing.
        for (const std::string& id : favoriteIds)
            favorites->setTrackFavorite(id, false);
        main->runUntilIdle();
    }
}

TEST_F(TracksViewModelTest, ThePlayerMarksItsTrackAndPositionReportsEmitNothing) {
    catalog->allTracks.set(listingsOf({detailOf(gameOf("g", "Game"), 3)}));
    auto vm = model();
    collect(*vm);
    // The copy holds on to the old rows, so their addresses can be compared with those of the new
    // state to tell a reused row from one made again.
    const TracksState before = vm->state().value();
    // The index counts from 0, so 1 makes g:2 the current track and not the first one queued. This
    // gives the marks false, true, false.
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
    // Only the position changes while the current track stays the same, so the rows come out as
    // before. Main is drained after each report, so that three separate emissions could not merge
    // into one and go unnoticed.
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

// The queue starts at the chosen row and takes the shown rows after it, up to 100 in all. From
// g:11 that reaches g:110, as 11 + 99 = 110. The chosen track is then at index 0.
TEST_F(TracksViewModelTest, PlayTrackQueuesFromTheShownRow) {
    catalog->allTracks.set(listingsOf({detailOf(gameOf("g", "Game"), 250)}));
    auto vm = model();
    vm->onIntent(I::Arrange{TrackArrangement::GAME});  // game order: the 11th row is g:11
    collect(*vm);
    ASSERT_EQ(vm->state().value().tracks.size(), 250u);
    vm->onIntent(I::PlayTrack{"g:11"});
    // An id that is not among the rows queues nothing, so there is still a single queue after both
    // intents.
    vm->onIntent(I::PlayTrack{"gone"});
    ASSERT_EQ(player->queues.size(), 1u);
    EXPECT_EQ(player->queues[0].items.size(), 100u);
    EXPECT_EQ(player->queues[0].items.front().id, "g:11");
    EXPECT_EQ(player->queues[0].items.back().id, "g:110");
    EXPECT_EQ(player->queues[0].startIndex, 0);
    EXPECT_TRUE(player->queues[0].play);
    // The last of the 250 rows has none after it, so the queue is that one track; it is neither
    // filled up to 100 nor continued from the top.
    vm->onIntent(I::PlayTrack{"g:250"});
    EXPECT_EQ(player->queues.back().items.size(), 1u);
}

TEST_F(TracksViewModelTest, TogglesDecideFromTheRepositories) {
    catalog->allTracks.set(listingsOf({detailOf(gameOf("g", "Game"), 2)}));
    auto vm = model();
    collect(*vm);
    // The favourite is set in the repository and not through the model, so the toggle that follows
    // can only turn it off if it goes by what the repository holds. The other track starts
    // unmarked and is turned on by the same kind of intent.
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
    // Waits until the row shows the playlist mark, so the second toggle is sent when the first has
    // gone all the way from the repository to the state.
    ASSERT_TRUE(pumpUntil(*main, [&] { return vm->state().value().tracks[1].inPlaylist; }));
    vm->onIntent(I::TogglePlaylist{"g:2"});
    main->runUntilIdle();
    EXPECT_TRUE(playlist->trackIds().empty());
}

// The rows are first built without marks, then g:3 is filtered out while all three of its marks
// change. A row kept from before the search would come back with the old marks.
TEST_F(TracksViewModelTest, ARowHiddenWhileItsMarksChangedShowsThemWhenItReturns) {
    catalog->allTracks.set(listingsOf({detailOf(gameOf("g", "Game"), 3)}));
    auto vm = model();
    collect(*vm);
    after(*vm, I::QueryChanged{"track 1"});
    favorites->setTrackFavorite("g:3", true);
    player->setCurrent({"g:3"}, 0);
    playlist->add({"g:3"});
    // The query leaves one row out of three, so this size shows that the search is in effect
    // before it is taken back.
    ASSERT_TRUE(pumpUntil(*main, [&] { return vm->state().value().tracks.size() == 1; }));
    vm->onIntent(I::QueryChanged{""});
    // The playlist mark is waited for together with the row count, since the three rows can return
    // before that mark has arrived. The other two marks are checked afterwards on one copy of the
    // state.
    ASSERT_TRUE(pumpUntil(*main, [&] {
        const TracksState now = vm->state().value();
        return now.tracks.size() == 3 && now.tracks[2].inPlaylist;
    }));
    const TracksState now = vm->state().value();
    // The hidden row has to show all its new marks at once, while g:1, whose marks never changed,
    // has to stay without a favourite mark.
    EXPECT_TRUE(now.tracks[2].isFavorite);
    EXPECT_TRUE(now.tracks[2].isCurrent);
    EXPECT_FALSE(now.tracks[0].isFavorite);
}

// The model keeps its sources for five seconds after the last collector has left, so a short break
// does not restart them. Time is moved by hand: at 4999 ms the listings are still subscribed, and
// one more millisecond releases both sources.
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

// The Japanese titles sort the other way round from the English ones: Apple comes before Banana,
// but あめ, which is Banana's title, comes before さくら. A test can thus see from the order alone
// whether the rows were sorted again after a change of language.
core::database::CatalogContents twoTitledTracks() {
    auto contents = core::database::testing::smallCatalog(2);
    contents.tracks[0].title = "Apple";
    contents.tracks[1].title = "Banana";
    contents.trackLocalizations = {{"s1:0", "ja", "さくら"}, {"s1:1", "ja", "あめ"}};
    return contents;
}

TEST(TracksViewModelRealCatalogTest, TheStateFollowsARebuildAndTheLanguage) {
    // Declared first and so destroyed last, after the database and the repository that use a file
    // inside it.
    orv::testing::TempDir dir;
    auto main = pc::MainDispatcher::forTests();
    auto catalogDb = core::database::createCatalogDatabase(dir / "catalog.db");
    catalogDb->catalogDao().replaceCatalog(twoTitledTracks());
    pc::MutableStateFlow<std::string> language{std::string("en")};
    auto catalog = core::catalogdata::createCatalogRepository(catalogDb, language, pc::Dispatchers::background());
    ui::lifecycle::ViewModelStore store{main};
    auto vm = store.getOrCreate<TracksViewModel>("", [&] {
        // This model works on background threads, so draining main once proves nothing here. The
        // checks wait with pumpUntil, which keeps running main until the expected titles appear or
        // it gives up.
        return std::make_shared<TracksViewModel>(
            catalog, std::make_shared<testing::fakes::FakePlaybackController>(),
            std::make_shared<core::userdata::UnsavedFavoritesRepository>([] { return std::int64_t{1}; }),
            std::make_shared<core::userdata::UnsavedPlaylistRepository>(), pc::Dispatchers::background());
    });
    // Has to stay in scope to the end of the test: it keeps the model following the catalog
    // through the change of language and the rebuild.
    auto collecting = vm->state().collect(main, [](const TracksState&) {});
    // Reads the current state at each call, which is why it can be used as the condition of a
    // wait. An untitled track would show as a dash.
    auto titles = [&] {
        std::vector<std::string> out;
        for (const TrackRowItem& row : vm->state().value().tracks)
            out.push_back(row.title.value_or("-"));
        return out;
    };
    ASSERT_TRUE(pumpUntil(*main, [&] { return titles() == std::vector<std::string>{"Apple", "Banana"}; }));

    language.setValue("ja");
    // The tracks are the same two, but both the texts and the order have changed. The titles are
    // printed if the wait fails, to show how far the state had come.
    ASSERT_TRUE(pumpUntil(*main, [&] {
        return titles() == std::vector<std::string>{"あめ", "さくら"};
    })) << ::testing::PrintToString(titles());
    EXPECT_EQ(vm->state().value().tracks[0].gameTitle, "アルファ");

    auto rebuilt = twoTitledTracks();
    // The third track has no Japanese title, so it keeps Cherry while the language is still
    // Japanese, and it sorts ahead of the two kana titles.
    rebuilt.tracks.push_back({"s1:2", "g1", "s1", 2, 2, "Cherry", std::nullopt, std::nullopt, std::nullopt});
    catalogDb->catalogDao().replaceCatalog(rebuilt);
    ASSERT_TRUE(pumpUntil(*main, [&] {
        return titles() == std::vector<std::string>{"Cherry", "あめ", "さくら"};
    })) << ::testing::PrintToString(titles());
}

// The real catalog with its listings held back until release(): the states before show the early rows alone.
class HeldListings final : public core::catalogdata::CatalogRepository {
  public:
    explicit HeldListings(std::shared_ptr<core::catalogdata::CatalogRepository> inner) : inner_(std::move(inner)) {
        listings_.withhold();
    }
    // Lets the real catalog's listings through.
    void release(const std::shared_ptr<pc::MainDispatcher>& main) {
        std::optional<std::vector<core::model::TrackListing>> read;
        auto reading =
            inner_->observeAllTracks().collect(main, [&](const core::catalogdata::TrackListings& l) { read = *l; });
        ASSERT_TRUE(pumpUntil(*main, [&] { return read.has_value(); }));
        listings_.set(*read);
        main->runUntilIdle();
    }
    // The early reads of the real catalog, and the building flags it delivered, counted.
    std::atomic<int> firstReads{0};
    std::atomic<int> buildingDelivered{0};

    bool containsFile(const std::string& sha256) override { return inner_->containsFile(sha256); }
    core::catalogdata::GameIdSet gamesWhollyAmong(const core::catalogdata::TrackIdSet& ids) override {
        return inner_->gamesWhollyAmong(ids);
    }
    std::optional<core::model::GameDetail> getGameDetail(const std::string& id) override {
        return inner_->getGameDetail(id);
    }
    std::optional<core::catalog::PlayableTrack> getPlayableTrack(const std::string& id) override {
        return inner_->getPlayableTrack(id);
    }
    std::vector<std::optional<core::catalog::PlayableTrack>> getPlayableTracks(
        const std::vector<std::string>& ids) override {
        return inner_->getPlayableTracks(ids);
    }
    std::optional<std::vector<core::model::GameSystem>> getSystemsWithTracks() override {
        return inner_->getSystemsWithTracks();
    }
    // Counted after the inner read has returned, so a count above zero means that a read is
    // complete and not just begun.
    std::vector<core::model::TrackListing> getFirstTrackListings(bool byTitle, std::optional<Console> console,
                                                                 std::size_t count) override {
        auto listings = inner_->getFirstTrackListings(byTitle, console, count);
        ++firstReads;
        return listings;
    }
    // Each delivery is wrapped in a shared constant vector, the form in which this interface hands
    // out listings.
    pc::Flow<core::catalogdata::TrackListings> observeAllTracks() override {
        return pc::map(listings_.flow(), [](const std::vector<core::model::TrackListing>& listings) {
            return std::make_shared<const std::vector<core::model::TrackListing>>(listings);
        });
    }
    pc::Flow<std::optional<core::model::GameDetail>> observeGameDetail(const std::string& id) override {
        return inner_->observeGameDetail(id);
    }
    pc::Flow<core::catalogdata::Games> observeGames() override { return inner_->observeGames(); }
    // The count rises for each value passed to each collector, not once per change of the flag.
    // Two collectors that each receive one value bring it to two, which is what open() waits for.
    pc::Flow<bool> observeIsBuilding() override {
        return pc::map(inner_->observeIsBuilding(), [this](bool building) {
            ++buildingDelivered;
            return building;
        });
    }
    pc::Flow<std::vector<core::model::TrackListing>> observeSearchableTracks() override {
        return inner_->observeSearchableTracks();
    }

  private:
    std::shared_ptr<core::catalogdata::CatalogRepository> inner_;
    testing::fakes::FakeSource<std::vector<core::model::TrackListing>> listings_;
};

// More tracks than the early rows, with titles that tie once folded (case, accents, kana, half-width forms), that
// fold to nothing, that lie past U+FFFF or in U+F900.. (whose UTF-16 order differs from their bytes'), untitled
// tracks, games whose titles tie, a console with a few tracks, and a localized track and game.
core::database::CatalogContents mixedCatalog() {
    const std::vector<std::string> titles = {"Apple",
                                             "apple",
                                             "\u00c4pfel",
                                             "'Round",
                                             "R.B.I. Baseball",
                                             "\u3055\u304f\u3089",
                                             "\u30b5\u30af\u30e9",
                                             "\uff7b\uff78\uff97",
                                             "\u30ac",
                                             "\uff76\uff9e",
                                             "\U00020000",
                                             "\uf900",
                                             "Zone",
                                             "123",
                                             "!!!",
                                             "\u0391\u03a3",
                                             "\u00e9mile",
                                             "Emile",
                                             "Zzz"};
    const std::vector<std::pair<std::string, std::string>> games = {{"Mega Man", "NES"},
                                                                    {"MEGA MAN", "SNES"},
                                                                    {"\u00c9mile's Quest", "NES"},
                                                                    {"\U00020000 Saga", "GB"},
                                                                    {"\uf900 Story", "NES"},
                                                                    {"\u30c9\u30e9\u30b4\u30f3", "SNES"},
                                                                    {"\u3069\u3089\u3054\u3093", "NES"},
                                                                    {"Zelda", "GG"},
                                                                    {"!!!", "NES"},
                                                                    {"Alpha", "GB"},
                                                                    {"alpha", "NES"}};
    core::database::CatalogContents c;
    for (std::size_t g = 0; g < games.size(); ++g) {
        const std::string id = "g" + std::to_string(g);
        c.games.push_back(
            {id, games[g].first, games[g].second, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
        c.sources.push_back({"s" + std::to_string(g), id, id + ".nsf", std::string(64, 'a'), "NSF", id + ".nsf",
                             std::nullopt, std::nullopt, true});
        // The Game Gear game is the only one for its console, so filtering by it leaves 3 rows,
        // fewer than the early rows could hold.
        const int tracks = games[g].second == "GG" ? 3 : 20;
        for (int t = 0; t < tracks; ++t) {
            std::optional<std::string> title;
            // Tracks 4 and 13 of a game with 20 tracks stay untitled. The Game Gear game stops at
            // track 2, so all of its tracks have titles.
            if (t % 9 != 4)
                title = titles[(g * 7 + static_cast<std::size_t>(t) * 3) % titles.size()];
            c.tracks.push_back({id + ":" + std::to_string(t), id, "s" + std::to_string(g), t, t + 1, title,
                                std::nullopt, std::nullopt, std::nullopt});
        }
    }
    // These show only when the language is Japanese: one track of the first game, and the title of
    // the Game Gear game.
    c.trackLocalizations = {{"g0:1", "ja", "\u3042"}};
    c.gameLocalizations = {{"g7", "ja", "\u305c\u308b\u3060"}};
    return c;
}

// The members are created in the order written, so dir has to stand before catalogDb, which opens
// its file there. The language is Japanese from the start, so the localized entries of the catalog
// take effect in both the early and the complete rows.
struct TracksEarlyRowsTest : ::testing::Test {
    orv::testing::TempDir dir;
    std::shared_ptr<pc::MainDispatcher> main = pc::MainDispatcher::forTests();
    pc::MutableStateFlow<std::string> language{std::string("ja")};
    std::shared_ptr<core::database::CatalogDatabase> catalogDb =
        core::database::createCatalogDatabase(dir / "catalog.db");

    // The same model's state at two moments: while the listings are held and after their release.
    struct Seen {
        TracksState early;
        TracksState complete;
    };

    // The real catalog with its listings held back.
    std::shared_ptr<HeldListings> heldCatalog() {
        return std::make_shared<HeldListings>(core::catalogdata::createCatalogRepository(catalogDb, language, main));
    }
    // A new model over `catalog`, kept by `store`.
    std::shared_ptr<TracksViewModel> modelOver(std::shared_ptr<HeldListings> catalog,
                                               ui::lifecycle::ViewModelStore& store) {
        return store.getOrCreate<TracksViewModel>("", [&] {
            return std::make_shared<TracksViewModel>(
                catalog, std::make_shared<testing::fakes::FakePlaybackController>(),
                std::make_shared<core::userdata::UnsavedFavoritesRepository>([] { return std::int64_t{1}; }),
                std::make_shared<core::userdata::UnsavedPlaylistRepository>(), main, main);
        });
    }

    // A new model (after `intents`) over the catalog: its state with the listings held back (once its early rows
    // have come, when `early` says they will), then released.
    Seen open(const std::vector<TracksIntent>& intents = {}, bool early = true) {
        auto held = heldCatalog();
        ui::lifecycle::ViewModelStore store{main};
        auto vm = modelOver(held, store);
        for (const TracksIntent& intent : intents)
            vm->onIntent(intent);
        auto collecting = vm->state().collect(main, [](const TracksState&) {});
        // The early rows are read once the building flag came; without them, both collections of the flag (the
        // early stage's and the rows') have had it once main is idle.
        if (early)
            EXPECT_TRUE(pumpUntil(*main, [&] { return held->firstReads > 0 && !vm->state().value().isLoading; }));
        else
            EXPECT_TRUE(pumpUntil(*main, [&] { return held->buildingDelivered >= 2; }));
        main->runUntilIdle();
        // Copied before the release, since the model replaces its state once the listings come
        // through.
        Seen seen{vm->state().value(), {}};
        held->release(main);
        main->runUntilIdle();
        seen.complete = vm->state().value();
        return seen;
    }
};

TEST_F(TracksEarlyRowsTest, TheEarlyRowsAreTheFirstRowsOfTheCompleteState) {
    catalogDb->catalogDao().replaceCatalog(mixedCatalog());
    // No game of the catalog is for the Mega Drive. Choosing it therefore has to fall back to all
    // consoles in the early state just as in the complete one.
    const std::optional<Console> consoles[] = {std::nullopt, Console::NES, Console::GAME_GEAR, Console::MEGA_DRIVE};
    for (TrackArrangement arrangement : TRACK_ARRANGEMENTS) {
        for (std::optional<Console> console : consoles) {
            const std::string name = ::testing::PrintToString(static_cast<int>(arrangement)) + " " +
                                     (console ? ::testing::PrintToString(static_cast<int>(*console)) : "all");
            const Seen seen = open({I::Arrange{arrangement}, I::FilterByConsole{console}});
            const std::size_t all = seen.complete.tracks.size();
            // This has to stop the test when it fails: the range below takes as many complete rows
            // as there are early ones and would run past the end if there were fewer.
            ASSERT_EQ(seen.early.tracks.size(), std::min(all, TracksViewModel::EARLY_ROWS)) << name;
            const std::vector<TrackRowItem> first(
                seen.complete.tracks.begin(),
                seen.complete.tracks.begin() + static_cast<std::ptrdiff_t>(seen.early.tracks.size()));
            EXPECT_EQ(seen.early.tracks.toVector(), first) << name;
            // Apart from the rows, the early state is the complete one.
            TracksState early = seen.early;
            // With the rows made equal, one comparison covers the remaining fields, so a field
            // added to TracksState is checked here without a change to this test.
            early.tracks = seen.complete.tracks;
            EXPECT_EQ(early, seen.complete) << name;
        }
    }
    // The bound is met, a console with fewer tracks than a screen shows them all, and a console without tracks
    // does not apply.
    EXPECT_GT(open().complete.tracks.size(), TracksViewModel::EARLY_ROWS);
    const Seen gameGear = open({I::FilterByConsole{Console::GAME_GEAR}});
    EXPECT_EQ(gameGear.early.tracks.size(), 3u);
    // With only 3 tracks the early rows are already the whole list, so the complete state may not
    // differ in anything.
    EXPECT_EQ(gameGear.early, gameGear.complete);
    EXPECT_EQ(gameGear.early.tracks[0].gameTitle, "\u305c\u308b\u3060");
    EXPECT_EQ(open({I::FilterByConsole{Console::MEGA_DRIVE}}).early.console, std::nullopt);
    // The early rows show the localized titles.
    const auto early = open({I::Arrange{TrackArrangement::GAME}}).early.tracks.toVector();
    EXPECT_TRUE(std::any_of(early.begin(), early.end(),
                            [](const TrackRowItem& row) { return row.id == "g0:1" && row.title == "\u3042"; }));
}

TEST_F(TracksEarlyRowsTest, NoEarlyRowsForASearchAndAnEmptyCatalogIsEmptyAtOnce) {
    catalogDb->catalogDao().replaceCatalog(mixedCatalog());
    // A search needs the whole index: nothing before it.
    Seen seen = open({I::QueryChanged{"apple"}}, false);
    EXPECT_EQ(seen.early, TracksState{});
    EXPECT_FALSE(seen.complete.tracks.empty());
    // A query without letters or digits finds everything: the early rows show.
    seen = open({I::QueryChanged{" - "}});
    EXPECT_EQ(seen.early.tracks.size(), TracksViewModel::EARLY_ROWS);

    // With no tracks in the database the first read comes back empty. The state has to settle on
    // an empty list that is not loading before the listings arrive, and their release changes
    // nothing.
    catalogDb->catalogDao().replaceCatalog(core::database::CatalogContents{});
    seen = open();
    EXPECT_EQ(seen.early, seen.complete);
    EXPECT_FALSE(seen.early.isLoading);
    EXPECT_TRUE(seen.early.tracks.empty());
}

TEST_F(TracksEarlyRowsTest, TheCompleteStateReplacesTheEarlyOneAndFollowsTheChoices) {
    catalogDb->catalogDao().replaceCatalog(mixedCatalog());
    auto held = heldCatalog();
    ui::lifecycle::ViewModelStore store{main};
    auto vm = modelOver(held, store);
    // Holds the row count of each emitted state, in order. Early and complete states differ in
    // size, so the counts tell at the end which kind was shown when.
    std::vector<std::size_t> sizes;
    auto collecting = vm->state().collect(main, [&](const TracksState& s) { sizes.push_back(s.tracks.size()); });
    ASSERT_TRUE(pumpUntil(*main, [&] { return held->firstReads > 0 && !vm->state().value().isLoading; }));
    main->runUntilIdle();
    EXPECT_EQ(vm->state().value().tracks.size(), TracksViewModel::EARLY_ROWS);
    // A choice before the index is there is followed by the early rows.
    vm->onIntent(I::Arrange{TrackArrangement::GAME});
    main->runUntilIdle();
    EXPECT_EQ(vm->state().value().arrangement, TrackArrangement::GAME);
    // Game 8 is titled with exclamation marks only, which fold to nothing, so it sorts ahead of
    // the other games and its first track leads the list.
    EXPECT_EQ(vm->state().value().tracks[0].id, "g8:0");
    held->release(main);
    main->runUntilIdle();
    const std::size_t all = vm->state().value().tracks.size();
    EXPECT_GT(all, TracksViewModel::EARLY_ROWS);
    EXPECT_EQ(sizes.back(), all);
    // Once complete, the choices act on the whole index and never bring the early rows back.
    vm->onIntent(I::Arrange{TrackArrangement::TITLE});
    vm->onIntent(I::QueryChanged{""});
    main->runUntilIdle();
    EXPECT_EQ(vm->state().value().arrangement, TrackArrangement::TITLE);
    EXPECT_EQ(vm->state().value().tracks.size(), all);
    // Finds the first emission with the full count. It exists, as the last size was checked
    // against all above, so the check that follows covers at least one entry. A return to the
    // early rows would show there as a smaller number.
    const auto completed = std::find(sizes.begin(), sizes.end(), all);
    EXPECT_TRUE(std::all_of(completed, sizes.end(), [&](std::size_t size) { return size == all; }));
}

}  // namespace
}  // namespace orv::feature::library
