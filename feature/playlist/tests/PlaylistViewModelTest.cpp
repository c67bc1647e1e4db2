// The playlist view model over in-memory stores, a fake catalog and a fake player on hand-pumped dispatchers (the
// main thread, a separate "list-workers" queue and, where a test says so, an IO queue it runs step by step); the
// store's order over a real user.db at the end.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/catalogdata/tests/FakeCatalogRepository.hpp"
#include "core/database/UserDatabase.hpp"
#include "core/userdata/RoomPlaylistRepository.hpp"
#include "core/userdata/UnsavedFavoritesRepository.hpp"
#include "core/userdata/UnsavedPlaylistRepository.hpp"
#include "feature/playlist/PlaylistViewModel.hpp"
#include "feature/playlist/detail/PlaylistJobs.hpp"
#include "feature/playlist/tests/PlaylistFakes.hpp"
#include "platform/concurrent/MainDispatcher.hpp"
#include "platform/concurrent/tests/ConcurrentTesting.hpp"
#include "testing/TempDir.hpp"

namespace orv::feature::playlist {
namespace {

namespace concurrent = platform::concurrent;
namespace i = playlist_intent;
using core::model::TrackListing;
using core::userdata::PlaylistEntry;
using playback::api::PlayerState;
using playback::api::RepeatMode;
using Ids = std::vector<std::string>;
using Moves = std::vector<std::pair<std::int64_t, std::optional<std::int64_t>>>;

TrackListing listing(const std::string& id, std::optional<std::string> title, std::int32_t position = 1,
                     std::optional<std::string> artwork = std::nullopt) {
    TrackListing l;
    l.track.id = id;
    l.track.gameId = "game-" + id;
    l.track.title = std::move(title);
    l.track.position = position;
    l.track.lengthMs = 1000 * position;
    l.gameTitle = "Game " + id;
    l.gameArtwork = std::move(artwork);
    return l;
}

PlayerState playerAt(const std::string& trackId) {
    PlayerState s;
    s.queue = {playback::api::PlaybackItem{.id = "other", .metadata = {}},
               playback::api::PlaybackItem{.id = trackId, .metadata = {}}};
    s.currentIndex = 1;
    return s;
}

// A playlist store that records moves in call order and can fail one entry's move.
class RecordingPlaylist final : public core::userdata::PlaylistRepository {
  public:
    core::userdata::UnsavedPlaylistRepository inner;
    std::optional<std::int64_t> failing;

    Moves moves() {
        const std::lock_guard lock(mutex_);
        return moves_;
    }

    concurrent::Flow<core::userdata::PlaylistChange> changes() override { return inner.changes(); }
    concurrent::Flow<std::vector<PlaylistEntry>> entries() override { return inner.entries(); }
    void add(const Ids& ids) override { inner.add(ids); }
    void clear() override { inner.clear(); }
    void move(std::int64_t entryId, std::optional<std::int64_t> before) override {
        {
            const std::lock_guard lock(mutex_);
            moves_.emplace_back(entryId, before);
        }
        if (failing == entryId)
            throw std::runtime_error("the disk is gone");
        inner.move(entryId, before);
    }
    void remove(std::int64_t entryId) override { inner.remove(entryId); }
    void removeTracks(const Ids& ids) override { inner.removeTracks(ids); }
    void replace(const Ids& ids) override { inner.replace(ids); }
    Ids trackIds() override { return inner.trackIds(); }

  private:
    std::mutex mutex_;
    Moves moves_;
};

class PlaylistViewModelTest : public concurrent::testing::MainThreadTest {
  protected:
    std::shared_ptr<concurrent::MainDispatcher> workers = concurrent::MainDispatcher::forTests();
    std::shared_ptr<RecordingPlaylist> playlist = std::make_shared<RecordingPlaylist>();
    std::shared_ptr<core::catalogdata::testing::FakeCatalogRepository> catalog =
        std::make_shared<core::catalogdata::testing::FakeCatalogRepository>();
    std::shared_ptr<core::userdata::UnsavedFavoritesRepository> favorites =
        std::make_shared<core::userdata::UnsavedFavoritesRepository>([] { return std::int64_t{1}; });
    std::shared_ptr<testing::FakeController> controller = std::make_shared<testing::FakeController>();
    std::shared_ptr<testing::FakeTransfer> transfer = std::make_shared<testing::FakeTransfer>();
    concurrent::DispatcherPtr io = main;
    ui::lifecycle::ViewModelStore store{main};
    std::vector<PlaylistState> published;
    concurrent::Subscription watching;

    std::shared_ptr<PlaylistViewModel> model() {
        return store.getOrCreate<PlaylistViewModel>("", [&] {
            return std::make_shared<PlaylistViewModel>(playlist, catalog, favorites, controller, transfer, workers, io);
        });
    }
    // Starts collecting the state, as a route does.
    std::shared_ptr<PlaylistViewModel> watched() {
        auto vm = model();
        watching = vm->state().collect(main, [this](const PlaylistState& s) { published.push_back(s); });
        settle();
        return vm;
    }
    // Runs both queues until neither has work left.
    void settle() {
        while (workers->runPending() + main->runPending() > 0) {
        }
    }
    // The IO queue of the tests that step the blocking calls by hand: settle() leaves it alone.
    std::shared_ptr<concurrent::MainDispatcher> ioSteps = concurrent::MainDispatcher::forTests();
    // Runs the blocking calls waiting on ioSteps (not those they lead to), then settles; returns how many ran.
    std::size_t stepIo() {
        const std::size_t ran = ioSteps->runPending();
        settle();
        return ran;
    }
    // Tracks a..e in the catalog and the playlist (entries 1..5); c has no title.
    void fiveRows() {
        catalog->tracks.setValue({listing("a", "A", 1, "art:a"), listing("b", "B", 2), listing("c", std::nullopt, 3),
                                  listing("d", "D", 4), listing("e", "E", 5)});
        playlist->add({"a", "b", "c", "d", "e"});
    }
    Ids shownIds(const std::shared_ptr<PlaylistViewModel>& vm) {
        Ids ids;
        for (const PlaylistTrackItem& row : vm->state().value().tracks)
            ids.push_back(row.track.id);
        return ids;
    }
};

TEST_F(PlaylistViewModelTest, RowsFollowTheStoredOrderWithTheCatalogsFaceAndSkipUnknownTracks) {
    catalog->tracks.setValue({listing("a", "A", 1, "art:a"), listing("c", std::nullopt, 7)});
    playlist->add({"c", "gone", "a"});
    controller->published.setValue(playerAt("a"));
    auto vm = model();
    EXPECT_EQ(vm->state().value(), PlaylistState{});
    watched();
    const PlaylistState state = vm->state().value();
    EXPECT_FALSE(state.isLoading);
    ASSERT_EQ(state.tracks.size(), 2u);
    EXPECT_EQ(state.tracks[0], (PlaylistTrackItem{.entryId = 1,
                                                  .track = {.id = "c",
                                                            .title = std::nullopt,
                                                            .position = 7,
                                                            .gameTitle = "Game c",
                                                            .lengthMs = 7000,
                                                            .isCurrent = false,
                                                            .isFavorite = false,
                                                            .artwork = "emblem:game-c"}}));
    EXPECT_EQ(state.tracks[1].entryId, 3);
    EXPECT_EQ(state.tracks[1].track.artwork, "art:a");
    EXPECT_TRUE(state.tracks[1].track.isCurrent);

    favorites->setTrackFavorite("c", true);
    transfer->job.setValue(core::userdata::PlaylistWork::EXPORTING);
    settle();
    EXPECT_TRUE(vm->state().value().tracks[0].track.isFavorite);
    EXPECT_EQ(vm->state().value().working, core::userdata::PlaylistWork::EXPORTING);

    playlist->clear();
    settle();
    EXPECT_EQ(vm->state().value(),
              (PlaylistState{.isLoading = false, .tracks = {}, .working = core::userdata::PlaylistWork::EXPORTING}));
}

TEST_F(PlaylistViewModelTest, AtMostOneRowIsCurrentAndNoneWhenThePlayerIsElsewhere) {
    fiveRows();
    controller->published.setValue(playerAt("d"));
    auto vm = watched();
    auto currentCount = [&] {
        int n = 0;
        for (const PlaylistTrackItem& row : vm->state().value().tracks)
            n += row.track.isCurrent ? 1 : 0;
        return n;
    };
    EXPECT_EQ(currentCount(), 1);
    EXPECT_TRUE(vm->state().value().tracks[3].track.isCurrent);
    controller->published.setValue(playerAt("not-listed"));
    settle();
    EXPECT_EQ(currentCount(), 0);
    controller->published.setValue(PlayerState{});
    settle();
    EXPECT_EQ(currentCount(), 0);
}

TEST_F(PlaylistViewModelTest, PlayQueuesEveryShownRowInOrderFromTheChosenRow) {
    fiveRows();
    playlist->add({"not-in-catalog"});
    auto vm = watched();
    vm->onIntent(i::PlayTrack{3});
    vm->onIntent(i::PlayAll{});
    ASSERT_EQ(controller->queued.size(), 2u);
    const auto& third = controller->queued[0];
    EXPECT_EQ(third.startIndex, 2);
    EXPECT_TRUE(third.play);
    ASSERT_EQ(third.items.size(), 5u);
    EXPECT_EQ(third.items[0], (playback::api::PlaybackItem{
                                  .id = "a", .metadata = {.title = "A", .album = "Game a", .artworkUri = "art:a"}}));
    EXPECT_EQ(third.items[2],
              (playback::api::PlaybackItem{
                  .id = "c", .metadata = {.title = "", .album = "Game c", .artworkUri = "emblem:game-c"}}));
    EXPECT_EQ(controller->queued[1].startIndex, 0);
    EXPECT_EQ(controller->queued[1].items, third.items);

    playlist->remove(2);
    settle();
    vm->onIntent(i::PlayTrack{2});
    EXPECT_EQ(controller->queued.size(), 2u);
}

TEST_F(PlaylistViewModelTest, PlayDoesNothingWhileLoadingAndQueuesLongPlaylistsWhole) {
    auto vm = model();
    vm->onIntent(i::PlayAll{});
    EXPECT_TRUE(controller->queued.empty());

    std::vector<TrackListing> tracks;
    Ids ids;
    for (int n = 0; n < 300; ++n) {
        ids.push_back("t" + std::to_string(n));
        tracks.push_back(listing(ids.back(), "T"));
    }
    catalog->tracks.setValue(tracks);
    playlist->add(ids);
    watched();
    vm->onIntent(i::PlayTrack{300});
    ASSERT_EQ(controller->queued.size(), 1u);
    EXPECT_EQ(controller->queued[0].items.size(), 300u);
    EXPECT_EQ(controller->queued[0].startIndex, 299);
}

TEST_F(PlaylistViewModelTest, ShuffleAndRepeatActOnThePlayersOwnModesEvenWhenTheShownStateLags) {
    auto vm = model();
    std::vector<RepeatMode> seen;
    for (int n = 0; n < 3; ++n) {
        vm->onIntent(i::CycleRepeatMode{});
        seen.push_back(controller->published.value().repeatMode);
    }
    EXPECT_EQ(seen, (std::vector{RepeatMode::ALL, RepeatMode::ONE, RepeatMode::OFF}));

    // Nobody collects: the shown state still says shuffle off while the player has it on.
    controller->published.update([](PlayerState s) {
        s.shuffleEnabled = true;
        return s;
    });
    vm->onIntent(i::ToggleShuffle{});
    EXPECT_EQ(controller->shuffles, std::vector<bool>{false});
}

TEST_F(PlaylistViewModelTest, ToggleFavoriteFollowsTheStoreAndTwoQuickTogglesCancelOut) {
    fiveRows();
    auto vm = model();  // not collected: every row's isFavorite would be stale
    favorites->setTrackFavorite("b", true);
    vm->onIntent(i::ToggleFavorite{"b"});
    settle();
    EXPECT_EQ(favorites->allFavorites().tracks.size(), 0u);

    vm->onIntent(i::ToggleFavorite{"a"});
    vm->onIntent(i::ToggleFavorite{"a"});
    settle();
    EXPECT_TRUE(favorites->allFavorites().tracks.empty());
    vm->onIntent(i::ToggleFavorite{"a"});
    settle();
    EXPECT_EQ(favorites->allFavorites().tracks.size(), 1u);
}

TEST_F(PlaylistViewModelTest, MovesAreAppliedInSendOrderOneAfterTheOther) {
    io = ioSteps;
    fiveRows();
    auto vm = model();
    vm->onIntent(i::Move{1, 4});
    vm->onIntent(i::Move{5, std::nullopt});
    vm->onIntent(i::Move{2, 1});
    settle();
    // Each move reaches the store only once the one before it has returned: one blocking call waits at a time.
    EXPECT_TRUE(playlist->moves().empty());
    EXPECT_EQ(stepIo(), 1u);
    EXPECT_EQ(playlist->moves(), (Moves{{1, 4}}));
    EXPECT_EQ(stepIo(), 1u);
    EXPECT_EQ(playlist->moves(), (Moves{{1, 4}, {5, std::nullopt}}));
    EXPECT_EQ(stepIo(), 1u);
    EXPECT_EQ(stepIo(), 0u);
    EXPECT_EQ(playlist->moves(), (Moves{{1, 4}, {5, std::nullopt}, {2, 1}}));
    EXPECT_EQ(playlist->trackIds(), (Ids{"c", "b", "a", "d", "e"}));
}

TEST_F(PlaylistViewModelTest, AFailingMoveLetsTheNextOneRun) {
    fiveRows();
    playlist->failing = 1;
    auto vm = model();
    vm->onIntent(i::Move{1, std::nullopt});
    vm->onIntent(i::Move{2, std::nullopt});
    settle();
    EXPECT_EQ(playlist->moves(), (Moves{{1, std::nullopt}, {2, std::nullopt}}));
    EXPECT_EQ(playlist->trackIds(), (Ids{"a", "c", "d", "e", "b"}));
    EXPECT_EQ(errors.messages().size(), 1u);
}

TEST_F(PlaylistViewModelTest, ACancelledMoveReleasesTheLock) {
    fiveRows();
    auto lock = std::make_shared<concurrent::AsyncMutex>();
    concurrent::JobPtr first = scope->launch(detail::moveEntry(playlist, lock, ioSteps, 1, std::nullopt));
    scope->launch(detail::moveEntry(playlist, lock, ioSteps, 2, std::nullopt));
    settle();
    // Cancelled while its store call waits on the IO queue: the call still runs, then the lock goes to the next.
    first->cancel();
    settle();
    EXPECT_TRUE(lock->isLocked());
    EXPECT_EQ(stepIo(), 1u);
    EXPECT_EQ(playlist->moves(), (Moves{{1, std::nullopt}}));
    EXPECT_EQ(stepIo(), 1u);
    EXPECT_EQ(playlist->moves(), (Moves{{1, std::nullopt}, {2, std::nullopt}}));
    EXPECT_FALSE(lock->isLocked());
    EXPECT_EQ(playlist->trackIds(), (Ids{"c", "d", "e", "a", "b"}));
}

TEST_F(PlaylistViewModelTest, EffectsWaitForTheRouteAndTheSixtyFifthIsDropped) {
    auto vm = model();
    for (int n = 0; n < 64; ++n)
        vm->onIntent(i::Export{});
    vm->onIntent(i::Share{});
    std::vector<PlaylistEffect> effects;
    concurrent::Subscription route =
        vm->effects().collect(main, [&](const PlaylistEffect& e) { effects.push_back(e); });
    settle();
    ASSERT_EQ(effects.size(), 64u);
    EXPECT_EQ(effects.front(), PlaylistEffect(playlist_effect::Export{}));
    vm->onIntent(i::Import{});
    settle();
    EXPECT_EQ(effects.back(), PlaylistEffect(playlist_effect::Import{}));
}

TEST_F(PlaylistViewModelTest, ChangesThatLeaveTheRowsAsTheyWerePublishNothing) {
    fiveRows();
    auto vm = watched();
    const size_t before = published.size();
    favorites->setTrackFavorite("not-in-playlist", true);
    settle();
    EXPECT_EQ(published.size(), before);

    // Position reports: the player's slice stays equal, so nothing reaches the reducer or the main thread.
    for (int n = 1; n <= 100; ++n) {
        controller->published.update([n](PlayerState s) {
            s.positionMs = 250 * n;
            return s;
        });
        workers->runPending();
    }
    EXPECT_EQ(main->runPending(), 0u);
    EXPECT_EQ(published.size(), before);
}

TEST(PlaylistViewModelStoreTest, MovesRemovalsAndClearingReachUserDb) {
    concurrent::testing::ReportedErrors errors;
    orv::testing::TempDir folder{"orveltide-playlist-tab"};
    auto main = concurrent::MainDispatcher::forTests();
    auto open = [&] {
        std::shared_ptr<core::database::UserDatabase> database = core::database::createUserDatabase(folder / "user.db");
        return std::make_shared<core::userdata::RoomPlaylistRepository>(
            std::shared_ptr<core::database::PlaylistDao>(database, &database->playlistDao()));
    };
    auto playlist = open();
    playlist->add({"1", "2", "3", "4"});
    auto catalog = std::make_shared<core::catalogdata::testing::FakeCatalogRepository>();
    auto favorites = std::make_shared<core::userdata::UnsavedFavoritesRepository>([] { return std::int64_t{1}; });
    {
        ui::lifecycle::ViewModelStore store{main};
        auto vm = store.getOrCreate<PlaylistViewModel>("", [&] {
            return std::make_shared<PlaylistViewModel>(playlist, catalog, favorites,
                                                       std::make_shared<testing::FakeController>(),
                                                       std::make_shared<testing::FakeTransfer>(), main, main);
        });
        vm->onIntent(i::Move{1, 4});
        main->runUntilIdle();
        EXPECT_EQ(open()->trackIds(), (Ids{"2", "3", "1", "4"}));
        vm->onIntent(i::Remove{3});
        main->runUntilIdle();
        EXPECT_EQ(open()->trackIds(), (Ids{"2", "1", "4"}));
        vm->onIntent(i::Clear{});
        main->runUntilIdle();
        EXPECT_TRUE(open()->trackIds().empty());
    }
    main->runUntilIdle();
    EXPECT_TRUE(errors.messages().empty());
}

}  // namespace
}  // namespace orv::feature::playlist
