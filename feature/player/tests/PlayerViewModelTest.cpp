// The view model over a fake controller and the in-memory repositories, on the main dispatcher's virtual clock.
#include "feature/player/PlayerViewModel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/userdata/UnsavedFavoritesRepository.hpp"
#include "core/userdata/UnsavedPlaylistRepository.hpp"
#include "feature/player/tests/FakePlaybackController.hpp"
#include "platform/concurrent/MainDispatcher.hpp"
#include "platform/concurrent/StateFlow.hpp"
#include "ui/unit/Units.hpp"

namespace orv::feature::player {
namespace {

namespace api = playback::api;
namespace concurrent = platform::concurrent;
using api::PlaybackStatus;
using api::RepeatMode;
using testing::FakeController;

// Counts the reads of the favourites, so a toggle that launched nothing shows.
class CountingFavorites final : public core::userdata::FavoritesRepository {
  public:
    // The clock is fixed at 1000, so nothing stored depends on when the test runs.
    core::userdata::UnsavedFavoritesRepository inner{[] { return std::int64_t{1000}; }};
    int trackIdReads = 0;

    concurrent::Flow<std::vector<std::string>> favoriteGameIds() override { return inner.favoriteGameIds(); }
    // Counts requests for the flow, not the values it later emits, so 0 means that nobody even
    // asked for the favourites.
    concurrent::Flow<std::vector<std::string>> favoriteTrackIds() override {
        ++trackIdReads;
        return inner.favoriteTrackIds();
    }
    void addAll(const core::userdata::Favorites& favorites) override { inner.addAll(favorites); }
    core::userdata::Favorites allFavorites() override { return inner.allFavorites(); }
    void setGameFavorite(const std::string& id, bool favorite) override { inner.setGameFavorite(id, favorite); }
    void setTrackFavorite(const std::string& id, bool favorite) override {
        writes.push_back(favorite);
        inner.setTrackFavorite(id, favorite);
    }
    // The values asked for, in call order. An empty repository at the end can mean two writes that
    // cancelled out or no write at all; this list tells them apart.
    std::vector<bool> writes;
};

// The title is derived from the id, so a test can tell from the drawn title which item is current:
// "b" gives "Title b".
api::PlaybackItem item(std::string id) {
    return {id, {"Title " + id, "Game", "Composer", std::nullopt, 1990}};
}

// Ids are single letters from 'a' on, so queueOf(3, 1) holds a, b and c with b current. With a
// count of 0 the index becomes -1 and the status IDLE, whatever `current` says. The duration and
// playWhenReady keep their defaults, and tests that need them set them afterwards.
api::PlayerState queueOf(int count, std::int32_t current, RepeatMode repeat = RepeatMode::OFF) {
    api::PlayerState s;
    for (int i = 0; i < count; ++i)
        s.queue.push_back(item(std::string(1, static_cast<char>('a' + i))));
    s.currentIndex = count ? current : -1;
    s.repeatMode = repeat;
    s.status = count ? PlaybackStatus::READY : PlaybackStatus::IDLE;
    return s;
}

// The view models, the store and the collectors share one test dispatcher. Work posted to it waits
// until a test calls runUntilIdle or advanceTimeBy, which is why the tests run it between an
// action and its check.
class PlayerViewModelTest : public ::testing::Test {
  protected:
    std::shared_ptr<concurrent::MainDispatcher> main = concurrent::MainDispatcher::forTests();
    std::shared_ptr<FakeController> controller = std::make_shared<FakeController>();
    std::shared_ptr<CountingFavorites> favorites = std::make_shared<CountingFavorites>();
    std::shared_ptr<core::userdata::UnsavedPlaylistRepository> playlist =
        std::make_shared<core::userdata::UnsavedPlaylistRepository>();
    std::unique_ptr<ui::lifecycle::ViewModelStore> store = std::make_unique<ui::lifecycle::ViewModelStore>(main);

    // The view models go first, then what is still queued on the dispatcher runs while the
    // controller and the repositories, members of the fixture, still exist.
    void TearDown() override {
        store.reset();
        main->runUntilIdle();
    }

    // The store hands back the same instance for the same key, so repeated calls in one test talk
    // to one view model. Another key builds a second one over the same controller and
    // repositories.
    std::shared_ptr<PlayerViewModel> model(const std::string& key = {}) {
        return store->getOrCreate<PlayerViewModel>(
            key, [&] { return std::make_shared<PlayerViewModel>(controller, favorites, playlist, main); });
    }

    // The controller calls one intent makes in state `s`.
    std::vector<std::string> callsOf(const api::PlayerState& s, const PlayerIntent& intent) {
        // The state is published before the list is cleared, so calls recorded up to then do not
        // count; the dispatcher then runs dry before the list is read, so calls the intent makes
        // later are in it.
        controller->flow.setValue(s);
        controller->calls.clear();
        model()->onIntent(intent);
        main->runUntilIdle();
        return controller->calls;
    }
};

using Calls = std::vector<std::string>;

// One view model serves the whole table, since callsOf asks for the default key each time. Each
// case therefore publishes a complete state of its own and does not build on the case before it.
TEST_F(PlayerViewModelTest, EachPlaybackIntentIsDecidedOnTheControllersState) {
    // Takes the state by value, so `three` stays as it is for the other cases.
    const auto with = [](api::PlayerState s, PlaybackStatus status, bool wanted) {
        s.status = status;
        s.playWhenReady = wanted;
        return s;
    };
    const api::PlayerState three = queueOf(3, 0);
    const api::PlayerState timed = [&] {
        api::PlayerState s = three;
        s.durationMs = 180000;
        return s;
    }();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // An empty `calls` is an expectation too: the intent must leave the controller alone.
    struct Case {
        const char* name;
        api::PlayerState state;
        PlayerIntent intent;
        Calls calls;
    };
    // Play/pause pauses just when the status is READY and playing is wanted; the other four
    // combinations here play. A seek is the fraction times the duration, held within it: 0.5 of
    // 180000 is 90000, 1.5 gives 180000, and -1 and NaN give 0. PreviousTrack wraps under ALL,
    // from 0 to 2 in a queue of three, but a queue of one has no other track to go to.
    const std::vector<Case> cases{
        {"play/pause while loading what is wanted plays",
         with(three, PlaybackStatus::BUFFERING, true),
         intent::PlayPause{},
         {"play"}},
        {"play/pause while paused plays", with(three, PlaybackStatus::READY, false), intent::PlayPause{}, {"play"}},
        {"play/pause after the end plays", with(three, PlaybackStatus::ENDED, false), intent::PlayPause{}, {"play"}},
        {"play/pause after a stop plays", with(three, PlaybackStatus::IDLE, false), intent::PlayPause{}, {"play"}},
        {"play/pause while playing pauses", with(three, PlaybackStatus::READY, true), intent::PlayPause{}, {"pause"}},
        {"stop", three, intent::Stop{}, {"stop"}},
        {"next", three, intent::Next{}, {"skipToNext"}},
        {"previous leaves the choice to the controller", three, intent::Previous{}, {"skipToPrevious"}},
        {"previous track at the first item under OFF", three, intent::PreviousTrack{}, {}},
        {"previous track at the first item under ALL goes to the last",
         queueOf(3, 0, RepeatMode::ALL),
         intent::PreviousTrack{},
         {"skipToIndex 2"}},
        {"previous track in a one-item queue under ALL", queueOf(1, 0, RepeatMode::ALL), intent::PreviousTrack{}, {}},
        {"previous track from the middle", queueOf(3, 2), intent::PreviousTrack{}, {"skipToIndex 1"}},
        {"seek to half", timed, intent::SeekTo{0.5f}, {"seekTo 90000"}},
        {"seek past the end", timed, intent::SeekTo{1.5f}, {"seekTo 180000"}},
        {"seek before the start", timed, intent::SeekTo{-1.f}, {"seekTo 0"}},
        {"seek to not a number", timed, intent::SeekTo{nan}, {"seekTo 0"}},
        {"seek without a duration", three, intent::SeekTo{0.5f}, {}},
        {"seek with a duration of 0",
         [&] {
             api::PlayerState s = three;
             // A duration of 0 counts like a missing one: there is no call at all, not a seek to
             // 0.
             s.durationMs = 0;
             return s;
         }(),
         intent::SeekTo{0.5f},
         {}},
        {"repeat cycles from ONE to OFF",
         queueOf(3, 0, RepeatMode::ONE),
         intent::CycleRepeatMode{},
         {"setRepeatMode OFF"}},
        {"repeat cycles from OFF to ALL", three, intent::CycleRepeatMode{}, {"setRepeatMode ALL"}},
        {"shuffle turns on", three, intent::ToggleShuffle{}, {"setShuffleEnabled true"}},
        {"the effects call nothing", three, intent::OpenNowPlaying{}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(callsOf(c.state, c.intent), c.calls);
    }
}

// The largest int64 has no exact floating-point form and rounds up to 2^63, one more than fits.
// Casting that back, or casting NaN, is undefined behaviour in C++, so the limits are expected as
// exact results here.
TEST(PlayerSeekTargetTest, TheProductIsSaturatedRatherThanCast) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(seekTargetMs(0.5f, 180000), 90000);
    EXPECT_EQ(seekTargetMs(nan, 180000), 0);
    EXPECT_EQ(seekTargetMs(1.f, std::numeric_limits<std::int64_t>::max()), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(seekTargetMs(1.f, std::numeric_limits<std::int64_t>::min()), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(seekTargetMs(0.999f, 1000), 999) << "truncated toward zero";
}

TEST_F(PlayerViewModelTest, TogglesFollowTheRepositoriesAndAnEmptyQueueLaunchesNothing) {
    controller->flow.setValue(queueOf(0, -1));
    model()->onIntent(intent::ToggleFavorite{});
    model()->onIntent(intent::TogglePlaylist{});
    main->runUntilIdle();
    // The empty collections alone would not show that nothing was launched; a toggle that started
    // and then gave up would still have read the favourites.
    EXPECT_EQ(favorites->trackIdReads, 0);
    EXPECT_TRUE(playlist->trackIds().empty());

    // Index 1 of a, b, c makes "b" the track that both toggles act on.
    controller->flow.setValue(queueOf(3, 1));
    model()->onIntent(intent::ToggleFavorite{});
    model()->onIntent(intent::TogglePlaylist{});
    main->runUntilIdle();
    EXPECT_EQ(favorites->inner.allFavorites().tracks.size(), 1u);
    EXPECT_EQ(playlist->trackIds(), std::vector<std::string>{"b"});
    // The second toggles take them out again, decided by the repositories, not by a drawn state.
    model()->onIntent(intent::ToggleFavorite{});
    model()->onIntent(intent::TogglePlaylist{});
    main->runUntilIdle();
    EXPECT_TRUE(favorites->inner.allFavorites().tracks.empty());
    EXPECT_TRUE(playlist->trackIds().empty());
}

// A double click: the second toggle reads what the first one wrote, so the track ends as it began.
TEST_F(PlayerViewModelTest, TwoQuickTogglesRunOneAfterTheOtherAndCancelOut) {
    controller->flow.setValue(queueOf(3, 1));
    auto vm = model();
    // The second round shows that a finished pair of toggles leaves nothing behind that would
    // block or turn round the next pair.
    for (int round = 0; round < 2; ++round) {
        // All four intents are sent before the dispatcher runs, so the second of each pair is
        // already waiting when the first does its work.
        vm->onIntent(intent::ToggleFavorite{});
        vm->onIntent(intent::ToggleFavorite{});
        vm->onIntent(intent::TogglePlaylist{});
        vm->onIntent(intent::TogglePlaylist{});
        main->runUntilIdle();
        EXPECT_TRUE(favorites->inner.allFavorites().tracks.empty()) << "round " << round;
        EXPECT_TRUE(playlist->trackIds().empty()) << "round " << round;
        // If both toggles read the track as unmarked, the writes would be true, true. The exact
        // list also rules out a pass in which neither toggle wrote.
        EXPECT_EQ(favorites->writes, (std::vector<bool>{true, false})) << "round " << round;
        favorites->writes.clear();
    }
}

TEST_F(PlayerViewModelTest, TheFirstStateShowsTheTrackUnmarkedThenTheMarksFollow) {
    // The marks are in the repositories before the view model exists, so the unmarked first state
    // below comes from reading it before the dispatcher has run, not from missing data.
    favorites->setTrackFavorite("b", true);
    playlist->add({"b"});
    controller->flow.setValue(queueOf(3, 1));
    auto vm = model();
    const PlayerUiState first = vm->state().value();
    EXPECT_EQ(first.title, "Title b");
    // The key joins the queue index and the id.
    EXPECT_EQ(first.trackKey, "1:b");
    EXPECT_FALSE(first.isFavorite);
    EXPECT_FALSE(first.inPlaylist);

    std::vector<PlayerUiState> seen;
    auto subscription = vm->state().collect(main, [&](const PlayerUiState& s) { seen.push_back(s); });
    main->runUntilIdle();
    EXPECT_TRUE(vm->state().value().isFavorite);
    EXPECT_TRUE(vm->state().value().inPlaylist);
    // A republished equal controller state redraws nothing.
    const std::size_t count = seen.size();
    api::PlayerState same = controller->flow.value();
    // The controller's state differs from the last one in this field, so it is the drawn state
    // that must come out equal for the count to hold.
    same.playOrder = {0, 1};  // not counted while shuffle is off
    controller->flow.setValue(same);
    main->runUntilIdle();
    EXPECT_EQ(seen.size(), count);
}

// The track's state is state() without its position: position reports give it nothing new, while a pause, a
// favourite, the playlist and another track each give it the value state() has then, its position 0.
TEST_F(PlayerViewModelTest, TheTracksStateIsTheStateWithoutItsPositionAndPositionReportsLeaveItAlone) {
    // The steps below share this one state by reference and change it in turn, so their order
    // matters: the last position report still has currentIndex 1 from the step before it.
    api::PlayerState s = queueOf(2, 0);
    s.durationMs = 150'000;
    s.playWhenReady = true;
    controller->flow.setValue(s);
    auto vm = model();
    std::vector<PlayerUiState> seen;
    auto track = vm->trackState().collect(main, [&](const PlayerUiState& ui) { seen.push_back(ui); });
    // Collected for its side effect: state() follows its inputs while it is observed, and
    // withoutPosition() reads its current value after each step.
    auto whole = vm->state().collect(main, [](const PlayerUiState&) {});
    main->runUntilIdle();
    const auto withoutPosition = [&] {
        PlayerUiState expected = vm->state().value();
        expected.positionMs = 0;
        return expected;
    };
    // `tells` says whether the step must bring exactly one new value or none.
    struct Step {
        const char* name;
        std::function<void()> act;
        bool tells;
    };
    // The controller reporting only that the sound moved on to `ms`.
    const auto positionReport = [&](std::int64_t ms) {
        // `ms` is copied because the returned function runs after positionReport has returned; `s`
        // is a reference to the test's state, which is still there.
        return [&, ms] {
            s.positionMs = ms;
            controller->flow.setValue(s);
        };
    };
    const std::vector<Step> steps = {
        {"a position report", positionReport(250), false},
        {"another position report", positionReport(500), false},
        {"a pause",
         [&] {
             s.playWhenReady = false;
             s.status = PlaybackStatus::READY;
             // The position moves along with the pause, so the one new value must carry the pause
             // and still show position 0.
             s.positionMs = 750;
             controller->flow.setValue(s);
         },
         true},
        {"a favourite", [&] { vm->onIntent(intent::ToggleFavorite{}); }, true},
        {"into the playlist", [&] { vm->onIntent(intent::TogglePlaylist{}); }, true},
        {"the next track",
         [&] {
             // The title, the key and both marks change with the track, yet they must arrive
             // together as one value, without a moment of the new track wearing the old marks.
             s.currentIndex = 1;
             s.positionMs = 0;
             controller->flow.setValue(s);
         },
         true},
        {"a position report on it", positionReport(250), false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const std::size_t before = seen.size();
        step.act();
        main->runUntilIdle();
        EXPECT_EQ(seen.size(), before + (step.tells ? 1u : 0u));
        EXPECT_EQ(vm->trackState().value(), withoutPosition());
    }
    // Without this, the check below would also pass if the marks had never been shown.
    EXPECT_TRUE(
        std::any_of(seen.begin(), seen.end(), [](const PlayerUiState& ui) { return ui.isFavorite && ui.inPlaylist; }));
    EXPECT_FALSE(seen.back().isFavorite || seen.back().inPlaylist) << "the marks are the first track's";
}

TEST_F(PlayerViewModelTest, ThePlayedFractionMovesOnlyWhenItReachesAnotherOfTheBarsSteps) {
    // 150 s over 934 steps: a step is 160.6 ms.
    api::PlayerState s = queueOf(1, 0);
    s.durationMs = 150'000;
    controller->flow.setValue(s);
    auto vm = model();
    std::vector<float> stepped, exact;
    auto a = vm->played(934).collect(main, [&](float f) { stepped.push_back(f); });
    // A second view model under its own key, collecting without steps, gives the count to compare
    // with for the same reports.
    auto b = model("exact")->played().collect(main, [&](float f) { exact.push_back(f); });
    main->runUntilIdle();
    for (const std::int64_t ms : {50, 100, 250, 400, 500, 10'000, 10'050, 150'000}) {
        s.positionMs = ms;
        controller->flow.setValue(s);
        // Run after each report, so that every position is seen by itself and none is replaced by
        // the next before the collectors get it.
        main->runUntilIdle();
    }
    // 50 ms stays on step 0 (0.31) and 400 ms on the step of 250 ms (2.49 and 1.56: 2); 10,000 and 10,050 ms are
    // steps apart (62.3 and 62.6).
    std::vector<int> steps;
    for (const float f : stepped) {
        // What the gauge draws of it: the fraction of its steps, rounded half up.
        steps.push_back(ui::unit::roundHalfUp(f * 934.f));
        // The value sent is the step itself over 934, not the raw fraction, so multiplying it by
        // 934 again lands on the same step.
        EXPECT_FLOAT_EQ(f, static_cast<float>(steps.back()) / 934.f);
    }
    // The start and the eight reports fall on steps 0, 0, 1, 2, 2, 3, 62, 63 and 934; the two
    // repeats send nothing, which leaves seven values.
    EXPECT_EQ(steps, (std::vector<int>{0, 1, 2, 3, 62, 63, 934}));
    EXPECT_EQ(exact.size(), 9u) << "without steps every report moves it";
    // A step count of 0 means no steps: the fraction comes back unchanged, and nothing is divided
    // by 0.
    EXPECT_FLOAT_EQ(onStep(0.5f, 0), 0.5f);
    EXPECT_FLOAT_EQ(onStep(0.f, 934), 0.f);
}

TEST_F(PlayerViewModelTest, TheInputsStayObservedForTheGraceAndTheLastValueStaysAfterIt) {
    controller->flow.setValue(queueOf(3, 0));
    auto vm = model();
    auto subscription = vm->state().collect(main, [](const PlayerUiState&) {});
    main->runUntilIdle();
    subscription.unsubscribe();
    // One millisecond short of the grace, so a state published now must still come through
    // although nobody collects any more.
    main->advanceTimeBy(PlayerViewModel::STOP_GRACE_MS - 1);
    controller->flow.setValue(queueOf(3, 1));
    main->runUntilIdle();
    EXPECT_EQ(vm->state().value().trackKey, "1:b") << "still observed within the grace";
    EXPECT_EQ(controller->flow.subscriptionCount(), 1u);

    // The last millisecond is enough: the update in between has not started the grace anew.
    main->advanceTimeBy(1);
    EXPECT_EQ(controller->flow.subscriptionCount(), 0u) << "released at 5,000 ms";
    controller->flow.setValue(queueOf(3, 2));
    main->runUntilIdle();
    EXPECT_EQ(vm->state().value().trackKey, "1:b") << "the last value stays";

    std::vector<std::optional<std::string>> keys;
    subscription = vm->state().collect(main, [&](const PlayerUiState& s) { keys.push_back(s.trackKey); });
    main->runUntilIdle();
    // The new collector first gets the value kept from before, then the current one, once the
    // controller is observed again.
    EXPECT_EQ(keys, (std::vector<std::optional<std::string>>{"1:b", "2:c"}));
}

// Both view models share the controller and the repositories, so an effect that went through
// something shared would turn up in both lists.
TEST_F(PlayerViewModelTest, EachInstanceSendsItsEffectsToItsOwnCollectorOnly) {
    controller->flow.setValue(queueOf(1, 0));
    auto mini = model("mini");
    auto nowPlaying = model("now playing");
    std::vector<PlayerEffect> miniEffects;
    std::vector<PlayerEffect> nowPlayingEffects;
    auto a = mini->effects().collect(main, [&](const PlayerEffect& e) { miniEffects.push_back(e); });
    auto b = nowPlaying->effects().collect(main, [&](const PlayerEffect& e) { nowPlayingEffects.push_back(e); });
    mini->onIntent(intent::Close{});
    nowPlaying->onIntent(intent::OpenNowPlaying{});
    main->runUntilIdle();
    EXPECT_EQ(miniEffects, std::vector<PlayerEffect>{PlayerEffect::NAVIGATE_BACK});
    EXPECT_EQ(nowPlayingEffects, std::vector<PlayerEffect>{PlayerEffect::OPEN_NOW_PLAYING});

    // Unclaimed effects wait for the next collector, up to the capacity; more are dropped.
    b.unsubscribe();
    // Three more than fit, so the size below would be off if the surplus were kept.
    for (std::size_t i = 0; i < PlayerViewModel::EFFECT_CAPACITY + 3; ++i)
        nowPlaying->onIntent(intent::Close{});
    // Drops the OPEN_NOW_PLAYING received earlier, which would otherwise make the count one too
    // high.
    nowPlayingEffects.clear();
    b = nowPlaying->effects().collect(main, [&](const PlayerEffect& e) { nowPlayingEffects.push_back(e); });
    main->runUntilIdle();
    EXPECT_EQ(nowPlayingEffects.size(), PlayerViewModel::EFFECT_CAPACITY);
}

}  // namespace
}  // namespace orv::feature::player
