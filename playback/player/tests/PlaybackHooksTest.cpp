/*
 * Tests the hooks that empty a playback queue when it holds certain tracks, and the one that
 * writes started tracks to the play history. The hooks work on a fake controller, whose state flow
 * the tests change and read back, and on fakes of the catalog and the history that count or store
 * calls and can fail on request. Work posted to a dispatcher runs when the test drains it, so
 * expectations on the history come after a drain.
 */
#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "platform/concurrent/MainDispatcher.hpp"
#include "platform/concurrent/tests/ConcurrentTesting.hpp"
#include "playback/player/PlaybackHooks.hpp"
#include "testing/WaitUntil.hpp"

namespace orv::playback::player {
namespace {

using api::PlaybackItem;
using api::PlayerState;

// A controller whose state the test sets; setQueue empties the queue as the real one does.
class StateController final : public api::PlaybackController {
  public:
    platform::concurrent::StateFlow<PlayerState> state() const override { return flow.asStateFlow(); }
    void pause() override {
        edit([](PlayerState& s) { s.playWhenReady = false; });
    }
    // Playing with an empty queue leaves playWhenReady false, the same rule setQueue keeps.
    void play() override {
        edit([](PlayerState& s) { s.playWhenReady = !s.queue.empty(); });
    }
    void seekTo(std::int64_t positionMs) override {
        edit([=](PlayerState& s) { s.positionMs = positionMs; });
    }
    // An empty list gives index -1 and playWhenReady false whatever the arguments say. Position
    // and status stay as they were. The call is counted even when the queue was already empty.
    void setQueue(std::vector<PlaybackItem> items, std::int32_t startIndex, bool play) override {
        ++setQueueCalls;
        // Capturing by reference is fine because edit runs the lambda before it returns.
        edit([&](PlayerState& s) {
            s.queue = items;
            s.currentIndex = items.empty() ? -1 : startIndex;
            s.playWhenReady = play && !items.empty();
        });
    }
    void setRepeatMode(api::RepeatMode mode) override {
        edit([=](PlayerState& s) { s.repeatMode = mode; });
    }
    void setShuffleEnabled(bool enabled) override {
        edit([=](PlayerState& s) { s.shuffleEnabled = enabled; });
    }
    void skipToIndex(std::int32_t index) override {
        edit([=](PlayerState& s) { s.currentIndex = index; });
    }
    // The index is not checked against the queue here or in the other skips, so a test must stay
    // inside the queue it has set.
    void skipToNext() override {
        edit([](PlayerState& s) { ++s.currentIndex; });
    }
    void skipToPrevious() override {
        edit([](PlayerState& s) { --s.currentIndex; });
    }
    void stop() override {
        edit([](PlayerState& s) {
            s.playWhenReady = false;
            s.status = api::PlaybackStatus::IDLE;
        });
    }

    // Changes a copy and publishes it with one setValue, so the queue, index and play flag set by
    // setQueue reach collectors together and not as three half-changed states.
    template <typename F>
    void edit(F change) {
        PlayerState next = flow.value();
        change(next);
        flow.setValue(next);
    }

    platform::concurrent::MutableStateFlow<PlayerState> flow{PlayerState{}};
    // Counts the test's own setup calls too, so a test either resets it after setup or allows for
    // them.
    int setQueueCalls = 0;
};

// Maps track ids to source locations and fills in just the id and location of a track. An id
// missing from the map, such as "gone", yields nullopt.
class LocationCatalog final : public PlayableTrackCatalog {
  public:
    std::optional<core::catalog::PlayableTrack> getPlayableTrack(const std::string& trackId) override {
        const auto found = locations.find(trackId);
        if (found == locations.end())
            return std::nullopt;
        core::catalog::PlayableTrack track;
        track.track.id = trackId;
        track.source.location = found->second;
        return track;
    }
    // The result has one entry per requested id, in the same order, with nullopt for unknown ones.
    // The lookup is counted before the failure is thrown, so a failed call counts as well.
    std::vector<std::optional<core::catalog::PlayableTrack>> getPlayableTracks(
        const std::vector<std::string>& trackIds) override {
        ++lookups;
        if (failing)
            throw std::runtime_error("The catalog is not readable");
        std::vector<std::optional<core::catalog::PlayableTrack>> out;
        for (const auto& id : trackIds)
            out.push_back(getPlayableTrack(id));
        return out;
    }
    // The "p-extra" location begins with the same letters as "p", so a match on the bare letters
    // without the following slash would wrongly take extra1 for a track of "p".
    std::map<std::string, std::string> locations{
        {"built-in", "asset:nsf/a.nsf"},
        {"q1", "addon:q/nsf/q.nsf"},
        {"extra1", "addon:p-extra/nsf/e.nsf"},
        {"p1", "addon:p/nsf/p.nsf"},
    };
    int lookups = 0;
    bool failing = false;
};

// Stores the id before throwing, so a failed call still shows up in recorded. The failNext flag
// clears itself, which makes exactly one call fail.
class RecordingHistory final : public core::userdata::PlayHistory {
  public:
    void record(const std::string& trackId) override {
        recorded.push_back(trackId);
        if (failNext) {
            failNext = false;
            throw std::runtime_error("The history is full");
        }
    }
    std::vector<std::string> recorded;
    bool failNext = false;
};

// Puts the id both in the item and in the first field of its nested value; the other fields stay
// empty.
std::vector<PlaybackItem> items(std::initializer_list<const char*> ids) {
    std::vector<PlaybackItem> out;
    for (const char* id : ids)
        out.push_back(PlaybackItem{id, {id, {}, {}, {}, {}}});
    return out;
}

class PlaybackHooksTest : public platform::concurrent::testing::MainThreadTest {
  public:
    std::shared_ptr<StateController> controller = std::make_shared<StateController>();
    LocationCatalog catalog;
};

TEST_F(PlaybackHooksTest, QueueIsDroppedOnlyWhenItHoldsATrackOfThePack) {
    struct Case {
        const char* name;
        std::vector<PlaybackItem> queue;
        bool dropped;
    };
    const std::vector<Case> cases = {
        {"empty queue", {}, false},
        {"built-in and other packs", items({"built-in", "q1", "gone"}), false},
        {"a pack whose id starts with the same letters", items({"extra1"}), false},
        {"one track of the pack, not current", items({"built-in", "q1", "p1"}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        controller->setQueue(c.queue, 0, true);
        // The setup call above has just raised the counter, so it is cleared to count the hook's
        // calls alone.
        controller->setQueueCalls = 0;
        // The catalog is shared by all the cases, so its counter is compared as a difference.
        const int lookupsBefore = catalog.lookups;
        EXPECT_EQ(dropQueueIfItHoldsAddOn(controller, "p", catalog, *main), c.dropped);
        EXPECT_EQ(controller->setQueueCalls, c.dropped ? 1 : 0);
        EXPECT_EQ(controller->flow.value().queue.empty(), c.dropped || c.queue.empty());
        // An empty queue must not reach the catalog, and a longer one costs a single batch lookup:
        // three tracks still add 1.
        EXPECT_EQ(catalog.lookups - lookupsBefore, c.queue.empty() ? 0 : 1);
    }
}

TEST_F(PlaybackHooksTest, FromAnotherThreadTheQueueIsEmptiedOnMainAndACatalogFailurePasses) {
    controller->setQueue(items({"p1"}), 0, true);
    std::optional<bool> result;
    std::thread remover([&] { result = dropQueueIfItHoldsAddOn(controller, "p", catalog, *main); });
    // The setup made call 1, so call 2 is the hook's own. Main has to be pumped here while the
    // other thread is in the hook. A failed wait must not return early, since destroying a thread
    // that was not joined ends the process; hence EXPECT and not ASSERT.
    EXPECT_TRUE(orv::testing::pumpUntil(*main, [&] { return controller->setQueueCalls >= 2; }));
    remover.join();
    // Read after the join, which orders the other thread's write before this read.
    EXPECT_EQ(result, true);

    controller->setQueue(items({"p1"}), 0, true);
    catalog.failing = true;
    // The exception reaches the caller, and the queue keeps its one item.
    EXPECT_THROW(dropQueueIfItHoldsAddOn(controller, "p", catalog, *main), std::runtime_error);
    EXPECT_EQ(controller->flow.value().queue.size(), 1u);
}

// The ids themselves are compared here, with no catalog involved. The match is case-sensitive and
// holds at the start of an id only, and two matching items still lead to one setQueue call.
TEST_F(PlaybackHooksTest, AQueueHoldingAnIdWithThePrefixIsEmptiedOnce) {
    const struct {
        const char* name;
        std::vector<PlaybackItem> queue;
        bool dropped;
    } cases[] = {
        {"empty queue", {}, false},
        {"no match", items({"asset:nsf/a.nsf#0", "imported:b.nsf#0"}), false},
        {"two matches", items({"imported:x.nsf#0", "asset:a#0", "imported:x.nsf#1"}), true},
        {"another letter case", items({"Imported:x.nsf#0"}), false},
        {"the prefix inside an id", items({"asset:imported:x.nsf#0"}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        controller->setQueue(c.queue, 0, true);
        controller->setQueueCalls = 0;
        EXPECT_EQ(dropQueueIfAnyIdStartsWith(controller, "imported:x.nsf", *main), c.dropped);
        EXPECT_EQ(controller->setQueueCalls, c.dropped ? 1 : 0);
        EXPECT_EQ(controller->flow.value().queue.empty(), c.dropped || c.queue.empty());
        // Setup asked for playback, so a false flag here comes from the emptying.
        if (c.dropped)
            EXPECT_FALSE(controller->flow.value().playWhenReady);
    }
}

TEST_F(PlaybackHooksTest, EachStartedTrackIsRecordedOnce) {
    auto history = std::make_shared<RecordingHistory>();
    // A kept queue restored without playing records nothing.
    controller->setQueue(items({"A", "B", "D"}), 0, false);
    // Main serves as both dispatchers, so one drain runs the watching and the recording.
    recordStartedTracks(*scope, controller, history, main, main);
    main->runUntilIdle();
    EXPECT_TRUE(history->recorded.empty());

    // The steps build on each other, and each expected list is the whole history so far. Pausing
    // and resuming A adds nothing, but returning to A after B adds it again. Likewise D is added
    // once across stop and play, then a second time after the queue was emptied in between.
    const std::vector<std::pair<std::function<void()>, std::vector<std::string>>> steps = {
        {[&] { controller->play(); }, {"A"}},
        {[&] { controller->pause(); }, {"A"}},
        {[&] { controller->play(); }, {"A"}},
        {[&] { controller->seekTo(5000); }, {"A"}},
        {[&] { controller->skipToNext(); }, {"A", "B"}},
        {[&] { controller->skipToPrevious(); }, {"A", "B", "A"}},
        // Repeat ONE passes change only the position and the load status.
        {[&] { controller->edit([](PlayerState& s) { s.status = api::PlaybackStatus::BUFFERING; }); }, {"A", "B", "A"}},
        {[&] { controller->edit([](PlayerState& s) { s.status = api::PlaybackStatus::READY; }); }, {"A", "B", "A"}},
        {[&] {
             // D becomes current without playing, so it is recorded at the next step, when play is
             // called.
             controller->setQueue(items({"D", "A"}), 0, false);
         },
         {"A", "B", "A"}},
        {[&] { controller->play(); }, {"A", "B", "A", "D"}},
        {[&] { controller->stop(); }, {"A", "B", "A", "D"}},
        {[&] { controller->play(); }, {"A", "B", "A", "D"}},
        {[&] { controller->setQueue({}, 0, false); }, {"A", "B", "A", "D"}},
        {[&] { controller->setQueue(items({"D"}), 0, true); }, {"A", "B", "A", "D", "D"}},
    };
    int step = 0;
    for (const auto& [action, expected] : steps) {
        SCOPED_TRACE(step++);
        action();
        main->runUntilIdle();
        EXPECT_EQ(history->recorded, expected);
    }
}

TEST_F(PlaybackHooksTest, StatesThatChangeNeitherTheItemNorTheWishForSoundGiveTheHistorysDispatcherNoWork) {
    auto history = std::make_shared<RecordingHistory>();
    // A dispatcher of its own for the history lets the test tell its work apart from the work on
    // main.
    const auto io = platform::concurrent::MainDispatcher::forTests();
    recordStartedTracks(*scope, controller, history, main, io);
    controller->setQueue(items({"A", "B"}), 0, true);
    main->runUntilIdle();
    io->runUntilIdle();
    // Stops the test if A is missing, as the checks below rely on this starting point.
    ASSERT_EQ(history->recorded, (std::vector<std::string>{"A"}));

    const std::vector<std::pair<const char*, std::function<void()>>> unseen = {
        {"a position step", [&] { controller->edit([](PlayerState& s) { s.positionMs += 250; }); }},
        {"a seek", [&] { controller->seekTo(40'000); }},
        {"a load status", [&] { controller->edit([](PlayerState& s) { s.status = api::PlaybackStatus::READY; }); }},
        {"a play mode", [&] { controller->setShuffleEnabled(true); }},
    };
    for (const auto& [name, change] : unseen) {
        SCOPED_TRACE(name);
        change();
        main->runUntilIdle();
        // Main is drained first, so anything the recorder handed over would already be waiting
        // here. Zero shows that the state was filtered out before the handover.
        EXPECT_EQ(io->runPending(), 0u);
    }
    controller->skipToNext();
    main->runUntilIdle();
    // A new item does produce work, which gives the zeros above their meaning. The same call also
    // runs that work, so B is in the history on the next line.
    EXPECT_GT(io->runPending(), 0u);
    EXPECT_EQ(history->recorded, (std::vector<std::string>{"A", "B"}));
}

TEST_F(PlaybackHooksTest, AFailingHistoryIsReportedAndRecordingGoesOn) {
    auto history = std::make_shared<RecordingHistory>();
    history->failNext = true;
    recordStartedTracks(*scope, controller, history, main, main);
    controller->setQueue(items({"A", "B"}), 0, true);
    main->runUntilIdle();
    controller->skipToNext();
    main->runUntilIdle();
    // A is listed although its call threw, because the fake stores first. B shows that the
    // recorder outlived the exception.
    EXPECT_EQ(history->recorded, (std::vector<std::string>{"A", "B"}));
    ASSERT_EQ(errors.messages().size(), 1u);
    // The reported text joins the recorder's label and the exception's own message.
    EXPECT_EQ(errors.messages()[0], "the play-history recorder: The history is full");
}

}  // namespace
}  // namespace orv::playback::player
