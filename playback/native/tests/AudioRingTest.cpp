#include "playback/native/AudioRing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "testing/WaitUntil.hpp"

namespace orv::playback::native {
namespace {

constexpr std::int32_t CAPACITY = 12000;

// Interleaved frames whose left sample is the frame's number from `first` and right sample its negation.
std::vector<std::int16_t> numberedFrames(std::int32_t first, std::int32_t count) {
    std::vector<std::int16_t> frames;
    for (std::int32_t i = 0; i < count; ++i) {
        frames.push_back(static_cast<std::int16_t>(first + i));
        frames.push_back(static_cast<std::int16_t>(-(first + i)));
    }
    return frames;
}

// Moves the ring's counters to `frames` written and played without leaving anything waiting.
void advance(AudioRing* ring, std::int32_t frames) {
    std::vector<float> sink(static_cast<std::size_t>(frames));
    zv_ring_set_playing(ring, 1);
    const auto data = numberedFrames(0, frames);
    ASSERT_EQ(zv_ring_write(ring, data.data(), frames), frames);
    ASSERT_EQ(zv_ring_read(ring, sink.data(), sink.data(), frames), frames);
}

// A ring whose counters stand at `played` frames written and played, then `waiting` more written.
std::unique_ptr<AudioRing> ringWith(std::int32_t played, std::int32_t waiting) {
    auto ring = zv_ring_create(CAPACITY);
    if (played > 0) {
        advance(ring.get(), played);
    }
    const auto frames = numberedFrames(0, waiting);
    EXPECT_EQ(zv_ring_write(ring.get(), frames.data(), waiting), waiting);
    return ring;
}

TEST(AudioRingTest, CreateRefusesCapacitiesBelowOneAndStartsSilentAtFullGain) {
    EXPECT_EQ(zv_ring_create(0), nullptr);
    EXPECT_EQ(zv_ring_create(-5), nullptr);
    auto ring = zv_ring_create(CAPACITY);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(zv_ring_space(ring.get()), CAPACITY);
    EXPECT_EQ(ring->samples.size(), static_cast<std::size_t>(CAPACITY) * 2);
    EXPECT_EQ(ring->playing.load(), 0);
    EXPECT_EQ(ring->gain.load(), 1.0f);
}

TEST(AudioRingTest, WriteTakesOnlyWhatFitsAndSplitsAtTheArrayEnd) {
    struct Case {
        const char* name;
        std::int32_t playedBefore;   // frames written and played first (moves the write index)
        std::int32_t waitingBefore;  // frames written and left waiting
        std::int32_t count;
        std::int32_t expectedWritten;
    };
    const std::vector<Case> cases = {
        {"500 of 1000 fit", 0, 11500, 1000, 500},
        {"full ring takes nothing", 0, CAPACITY, 10, 0},
        {"split 100/860", 11900, 0, 960, 960},
        {"zero frames", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        auto ring = ringWith(c.playedBefore, c.waitingBefore);
        const std::int64_t writtenBefore = zv_ring_written(ring.get());
        const auto data = numberedFrames(1000, c.count);
        EXPECT_EQ(zv_ring_write(ring.get(), data.data(), c.count), c.expectedWritten) << c.name;
        EXPECT_EQ(zv_ring_written(ring.get()), writtenBefore + c.expectedWritten) << c.name;
    }
    // Where the split write's frames went: 100 at indices 11900..11999, 860 at 0..859.
    auto ring = zv_ring_create(CAPACITY);
    advance(ring.get(), 11900);
    const auto data = numberedFrames(1000, 960);
    ASSERT_EQ(zv_ring_write(ring.get(), data.data(), 960), 960);
    EXPECT_EQ(ring->samples[2 * 11900], 1000);
    EXPECT_EQ(ring->samples[2 * 11999], 1099);
    EXPECT_EQ(ring->samples[2 * 11999 + 1], -1099);
    EXPECT_EQ(ring->samples[0], 1100);
    EXPECT_EQ(ring->samples[2 * 859], 1959);
    EXPECT_EQ(ring->samples[2 * 860], 860);  // still the frame written there before
    // And they are read back in order across the end.
    std::vector<float> left(960), right(960);
    ASSERT_EQ(zv_ring_read(ring.get(), left.data(), right.data(), 960), 960);
    for (int i = 0; i < 960; ++i) {
        ASSERT_EQ(left[i], static_cast<float>(1000 + i) / 32768.0f) << i;
        ASSERT_EQ(right[i], -static_cast<float>(1000 + i) / 32768.0f) << i;
    }
}

TEST(AudioRingTest, ReadTakesTheWaitingFramesInOrderWhereverTheyLieThenZeros) {
    const struct {
        const char* name;
        std::int32_t played;   // frames written and played first (moves the read index)
        std::int32_t waiting;  // frames written after them, numbered from 0
        std::int32_t count;
    } cases[] = {
        {"inside the array", 100, 500, 400},
        {"up to the array's last frame", 11000, 1000, 1000},
        {"one frame before the end", 11999, 600, 600},
        {"from the array's start after a lap", CAPACITY, 300, 300},
        {"across the end, fewer waiting than asked", 11800, 700, 2048},
        {"nothing waiting", 11800, 0, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto ring = ringWith(c.played, c.waiting);
        std::vector<float> left(static_cast<std::size_t>(c.count), 1.0f), right(left);
        const std::int32_t taken = std::min(c.waiting, c.count);
        ASSERT_EQ(zv_ring_read(ring.get(), left.data(), right.data(), c.count), taken);
        for (std::int32_t i = 0; i < c.count; ++i) {
            const float expected = i < taken ? static_cast<float>(i) / 32768.0f : 0.0f;
            ASSERT_EQ(left[static_cast<std::size_t>(i)], expected) << i;
            ASSERT_EQ(right[static_cast<std::size_t>(i)], -expected) << i;
        }
        EXPECT_EQ(zv_ring_read_position(ring.get()), c.played + taken);
        // The zeros after the waiting frames count as silence given while playing.
        EXPECT_EQ(zv_ring_silent_while_playing(ring.get()), c.count - taken);
    }
}

TEST(AudioRingTest, InPlaceRoomSplitsAtTheArrayEndAndShowsOnlyAfterTheCommit) {
    struct Case {
        const char* name;
        std::int32_t playedBefore;
        std::int32_t waitingBefore;
        std::int32_t count;
        std::size_t expectedFirst;  // samples
        std::size_t expectedSecond;
    };
    const std::vector<Case> cases = {
        {"one piece", 0, 0, 960, 1920, 0},
        {"split 100/860", 11900, 0, 960, 200, 1720},
        {"only what is free", 0, 11500, 1000, 1000, 0},
        {"full ring has no room", 0, CAPACITY, 10, 0, 0},
        {"ends exactly at the array end", 11040, 0, 960, 1920, 0},
    };
    for (const Case& c : cases) {
        auto ring = ringWith(c.playedBefore, c.waitingBefore);
        const RingSpans room = zv_ring_write_spans(ring.get(), c.count);
        EXPECT_EQ(room.first.size(), c.expectedFirst) << c.name;
        EXPECT_EQ(room.second.size(), c.expectedSecond) << c.name;
        if (c.expectedFirst > 0) {
            const auto start = static_cast<std::size_t>((c.playedBefore + c.waitingBefore) % CAPACITY) * 2;
            EXPECT_EQ(room.first.data(), ring->samples.data() + start) << c.name;
        }
        if (c.expectedSecond > 0) {
            EXPECT_EQ(room.second.data(), ring->samples.data()) << c.name;
        }
    }

    // Filled in place: nothing shows before the commit, then every frame in order across the end; a commit never
    // publishes more than the room.
    auto ring = zv_ring_create(CAPACITY);
    advance(ring.get(), 11900);
    const RingSpans room = zv_ring_write_spans(ring.get(), 960);
    const auto data = numberedFrames(1000, 960);
    std::copy_n(data.begin(), room.first.size(), room.first.begin());
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(room.first.size()), room.second.size(), room.second.begin());
    std::vector<float> left(CAPACITY), right(CAPACITY);
    EXPECT_EQ(zv_ring_read(ring.get(), left.data(), right.data(), 960), 0);
    EXPECT_EQ(zv_ring_write_spans(ring.get(), 960).first.data(), room.first.data());  // the same room again
    ASSERT_EQ(zv_ring_commit(ring.get(), 960), 960);
    ASSERT_EQ(zv_ring_read(ring.get(), left.data(), right.data(), 960), 960);
    for (int i = 0; i < 960; ++i) {
        ASSERT_EQ(left[i], static_cast<float>(1000 + i) / 32768.0f) << i;
        ASSERT_EQ(right[i], -static_cast<float>(1000 + i) / 32768.0f) << i;
    }
    EXPECT_EQ(zv_ring_commit(ring.get(), CAPACITY + 5), CAPACITY);
    EXPECT_EQ(zv_ring_commit(ring.get(), 1), 0);
    EXPECT_EQ(zv_ring_commit(ring.get(), -3), 0);
}

TEST(AudioRingTest, FlushDiscardsEverythingWaiting) {
    auto ring = zv_ring_create(CAPACITY);
    const auto before = numberedFrames(1, 5000);
    ASSERT_EQ(zv_ring_write(ring.get(), before.data(), 5000), 5000);
    zv_ring_flush(ring.get());
    EXPECT_EQ(zv_ring_space(ring.get()), CAPACITY);
    EXPECT_EQ(zv_ring_read_position(ring.get()), zv_ring_written(ring.get()));

    const auto after = numberedFrames(7000, 10);
    ASSERT_EQ(zv_ring_write(ring.get(), after.data(), 10), 10);
    zv_ring_set_playing(ring.get(), 1);
    std::vector<float> left(16), right(16);
    EXPECT_EQ(zv_ring_read(ring.get(), left.data(), right.data(), 16), 10);
    EXPECT_EQ(left[0], 7000.0f / 32768.0f);
    EXPECT_EQ(left[9], 7009.0f / 32768.0f);
    EXPECT_EQ(left[10], 0.0f);
    EXPECT_EQ(zv_ring_read_position(ring.get()), 5010);
}

TEST(AudioRingTest, NotPlayingOutputsSilenceAndConsumesNothing) {
    auto ring = zv_ring_create(CAPACITY);
    const auto data = numberedFrames(100, 600);
    ASSERT_EQ(zv_ring_write(ring.get(), data.data(), 600), 600);
    std::vector<float> left(512, 9.0f), right(512, 9.0f);
    EXPECT_EQ(zv_ring_read(ring.get(), left.data(), right.data(), 512), 0);
    EXPECT_EQ(left, std::vector<float>(512, 0.0f));
    EXPECT_EQ(right, std::vector<float>(512, 0.0f));
    EXPECT_EQ(zv_ring_read_position(ring.get()), 0);
    EXPECT_EQ(zv_ring_space(ring.get()), CAPACITY - 600);
    EXPECT_EQ(zv_ring_silent_while_playing(ring.get()), 0);
}

TEST(AudioRingTest, ConvertsWithTheGain) {
    struct Case {
        std::int16_t sample;
        float gain;
        float expected;
    };
    const std::vector<Case> cases = {
        {16384, 1.0f, 0.5f},  {-32768, 1.0f, -1.0f}, {32767, 1.0f, 32767.0f / 32768.0f},
        {16384, 0.5f, 0.25f}, {-32768, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        auto ring = zv_ring_create(4);
        zv_ring_set_gain(ring.get(), c.gain);
        zv_ring_set_playing(ring.get(), 1);
        const std::int16_t frame[2] = {c.sample, c.sample};
        ASSERT_EQ(zv_ring_write(ring.get(), frame, 1), 1);
        float left = 9.0f, right = 9.0f;
        ASSERT_EQ(zv_ring_read(ring.get(), &left, &right, 1), 1);
        EXPECT_EQ(left, c.expected) << c.sample << " at gain " << c.gain;
        EXPECT_EQ(right, c.expected) << c.sample << " at gain " << c.gain;
    }
}

TEST(AudioRingTest, OneBufferForBothChannelsGetsTheRightChannelLast) {
    auto ring = zv_ring_create(8);
    zv_ring_set_playing(ring.get(), 1);
    const std::int16_t frames[4] = {16384, -16384, 8192, -8192};
    ASSERT_EQ(zv_ring_write(ring.get(), frames, 2), 2);
    std::vector<float> one(2);
    ASSERT_EQ(zv_ring_read(ring.get(), one.data(), one.data(), 2), 2);
    EXPECT_EQ(one, (std::vector<float>{-0.5f, -0.25f}));
}

// One producer and one consumer at once: every frame arrives once and in order. The ring tells neither side when
// the other moved, so each looks again at once; a ring that loses frames fails at the hang guard, and a frame out of
// place is reported after both sides have ended.
TEST(AudioRingTest, ProducerAndConsumerThreadsSeeEveryFrameInOrder) {
    constexpr std::int32_t TOTAL = 200000;
    auto ring = zv_ring_create(1000);
    zv_ring_set_playing(ring.get(), 1);
    std::atomic<bool> givenUp{false};
    std::thread producer([&ring, &givenUp] {
        std::int32_t next = 0;
        while (next < TOTAL && !givenUp) {
            const std::int32_t count = std::min(97, TOTAL - next);
            std::vector<std::int16_t> chunk;
            for (std::int32_t i = 0; i < count; ++i) {
                chunk.push_back(static_cast<std::int16_t>((next + i) % 30000));
                chunk.push_back(0);
            }
            if (next % 2 == 0) {
                next += zv_ring_write(ring.get(), chunk.data(), count);
            } else {  // in place, as the decoder pump writes
                const RingSpans room = zv_ring_write_spans(ring.get(), count);
                std::copy_n(chunk.begin(), room.first.size(), room.first.begin());
                std::copy_n(chunk.begin() + static_cast<std::ptrdiff_t>(room.first.size()), room.second.size(),
                            room.second.begin());
                next += zv_ring_commit(ring.get(), room.frames());
            }
            std::this_thread::yield();
        }
    });
    std::int32_t seen = 0;
    std::optional<std::int32_t> misplaced;  // the first frame that arrived with another frame's sample
    std::vector<float> left(128), right(128);
    const bool all = orv::testing::keepUntil(
        [&] {
            const std::int32_t n = zv_ring_read(ring.get(), left.data(), right.data(), 128);
            for (std::int32_t i = 0; i < n && !misplaced; ++i) {
                if (left[i] != static_cast<float>((seen + i) % 30000) / 32768.0f)
                    misplaced = seen + i;
            }
            seen += n;
        },
        [&] { return seen >= TOTAL; }, std::chrono::milliseconds(0));
    givenUp = !all;
    producer.join();
    ASSERT_TRUE(all) << "only " << seen << " frames arrived";
    EXPECT_EQ(misplaced, std::nullopt);
    EXPECT_EQ(zv_ring_read_position(ring.get()), TOTAL);
}

}  // namespace
}  // namespace orv::playback::native
