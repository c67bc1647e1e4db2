#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "playback/queue/PlaybackQueue.hpp"

namespace orv::playback::queue {
namespace {

// Answers every draw with 0 and remembers the bounds it was asked for.
struct ZeroRandom {
    std::vector<std::int32_t> bounds;
    RandomSource source() {
        return [this](std::int32_t bound) {
            bounds.push_back(bound);
            return 0;
        };
    }
};

std::vector<std::string> five() {
    return {"a", "b", "c", "d", "e"};
}

void expectInvariants(const PlaybackQueue<std::string>& queue) {
    const auto n = static_cast<std::int32_t>(queue.items().size());
    if (n == 0) {
        EXPECT_TRUE(queue.playOrder().empty());
        EXPECT_EQ(queue.position(), -1);
        return;
    }
    std::vector<std::int32_t> sorted = queue.playOrder();
    std::sort(sorted.begin(), sorted.end());
    for (std::int32_t i = 0; i < n; ++i)
        ASSERT_EQ(sorted.at(static_cast<std::size_t>(i)), i);
    EXPECT_GE(queue.position(), 0);
    EXPECT_LT(queue.position(), n);
}

TEST(PlaybackQueueTest, StartIndexIsClampedAndEmptyItemsEmptyTheQueue) {
    PlaybackQueue<std::string> queue(defaultRandomSource());
    queue.setItems({"a", "b", "c"}, -5);
    EXPECT_EQ(queue.currentIndex(), 0);
    queue.setItems({"a", "b", "c"}, 7);
    EXPECT_EQ(queue.currentIndex(), 2);

    queue.setRepeat(RepeatMode::ALL);
    queue.setShuffle(true);
    queue.setItems({}, 3);
    EXPECT_EQ(queue.currentIndex(), -1);
    expectInvariants(queue);
    EXPECT_FALSE(queue.next());
    EXPECT_FALSE(queue.previous());
    EXPECT_FALSE(queue.hasPrevious());
    EXPECT_EQ(queue.advanceOnCompletion(), QueueCompletion::ENDED);
    EXPECT_FALSE(queue.skipTo(0));
    // The rules survive the emptying.
    EXPECT_EQ(queue.repeat(), RepeatMode::ALL);
    EXPECT_TRUE(queue.shuffle());
}

TEST(PlaybackQueueTest, SkipToRefusesIndicesOutsideTheItems) {
    PlaybackQueue<std::string> queue(defaultRandomSource());
    queue.setItems(five(), 3);
    EXPECT_FALSE(queue.skipTo(-1));
    EXPECT_FALSE(queue.skipTo(5));
    EXPECT_EQ(queue.position(), 3);
    EXPECT_TRUE(queue.skipTo(1));
    EXPECT_EQ(queue.currentIndex(), 1);
}

TEST(PlaybackQueueTest, StepsAtTheEndsFollowTheRepeatRule) {
    struct Case {
        RepeatMode repeat;
        bool nextWraps;
        bool previousWraps;
        QueueCompletion atLastPlace;
    };
    const std::vector<Case> cases = {
        {RepeatMode::OFF, false, false, QueueCompletion::ENDED},
        {RepeatMode::ONE, false, false, QueueCompletion::REPEAT_CURRENT},
        {RepeatMode::ALL, true, true, QueueCompletion::ADVANCED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(nameOf(c.repeat));
        PlaybackQueue<std::string> queue(defaultRandomSource());
        queue.setRepeat(c.repeat);
        queue.setItems(five(), 3);
        EXPECT_EQ(queue.playOrder(), (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
        EXPECT_EQ(queue.position(), 3);
        EXPECT_TRUE(queue.next());
        EXPECT_EQ(queue.currentIndex(), 4);
        EXPECT_EQ(queue.next(), c.nextWraps);
        EXPECT_EQ(queue.currentIndex(), c.nextWraps ? 0 : 4);

        queue.skipTo(4);
        EXPECT_EQ(queue.advanceOnCompletion(), c.atLastPlace);
        EXPECT_EQ(queue.currentIndex(), c.atLastPlace == QueueCompletion::ADVANCED ? 0 : 4);

        queue.skipTo(0);
        EXPECT_EQ(queue.hasPrevious(), c.previousWraps);
        EXPECT_EQ(queue.previous(), c.previousWraps);
        EXPECT_EQ(queue.currentIndex(), c.previousWraps ? 4 : 0);
        expectInvariants(queue);
    }
}

TEST(PlaybackQueueTest, OneItemUnderAllStaysCurrentOnNext) {
    PlaybackQueue<std::string> queue(defaultRandomSource());
    queue.setRepeat(RepeatMode::ALL);
    queue.setItems({"a"}, 0);
    EXPECT_TRUE(queue.next());
    EXPECT_EQ(queue.currentIndex(), 0);
    EXPECT_EQ(queue.advanceOnCompletion(), QueueCompletion::ADVANCED);
}

TEST(PlaybackQueueTest, ShuffleKeepsTheCurrentItemFirstAndDrawsFromTheBack) {
    ZeroRandom zero;
    PlaybackQueue<std::string> queue(zero.source());
    queue.setShuffle(true);
    queue.setItems(five(), 3);
    // Others 0,1,2,4; each draw of 0 swaps place i with place 0, for i = 3, 2, 1.
    EXPECT_EQ(queue.playOrder(), (std::vector<std::int32_t>{3, 1, 2, 4, 0}));
    EXPECT_EQ(zero.bounds, (std::vector<std::int32_t>{4, 3, 2}));
    EXPECT_EQ(queue.position(), 0);
    EXPECT_EQ(queue.currentIndex(), 3);

    // Wrapping under ALL keeps the drawn order.
    queue.setRepeat(RepeatMode::ALL);
    for (int i = 0; i < 5; ++i)
        queue.next();
    EXPECT_EQ(queue.currentIndex(), 3);
    EXPECT_EQ(queue.playOrder(), (std::vector<std::int32_t>{3, 1, 2, 4, 0}));
    EXPECT_EQ(zero.bounds.size(), 3u);

    // Shuffle off: the same item stays current at its natural place.
    queue.skipTo(2);
    queue.setShuffle(false);
    EXPECT_EQ(queue.playOrder(), (std::vector<std::int32_t>{3, 1, 2, 4, 0}));
    queue.rebuildPlayOrder(queue.currentIndex());
    EXPECT_EQ(queue.currentIndex(), 2);
    EXPECT_EQ(queue.position(), 2);
    EXPECT_TRUE(queue.next());
    EXPECT_EQ(queue.currentIndex(), 3);
}

TEST(PlaybackQueueTest, ShuffledOrdersArePermutationsHeadedByTheStart) {
    std::mt19937 generator(7);
    PlaybackQueue<std::string> queue([&generator](std::int32_t bound) {
        return std::uniform_int_distribution<std::int32_t>(0, bound - 1)(generator);
    });
    queue.setShuffle(true);
    for (int size = 1; size <= 9; ++size) {
        std::vector<std::string> items(static_cast<std::size_t>(size), "x");
        for (int start = -1; start <= size; ++start) {
            queue.setItems(items, start);
            expectInvariants(queue);
            EXPECT_EQ(queue.playOrder().front(), std::clamp(start, 0, size - 1));
            EXPECT_EQ(queue.position(), 0);
        }
    }
}

}  // namespace
}  // namespace orv::playback::queue
