#include "playback/native/SnapshotLadder.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace orv::playback::native {
namespace {

constexpr std::int64_t STATE_SIZE = 64 * 1024;

// A state of mostly zeros stamped with the position it was taken at, plus `noise` random bytes (which pack
// to about their own size).
std::vector<std::uint8_t> stateAt(std::int64_t position, std::size_t noise) {
    std::vector<std::uint8_t> state(STATE_SIZE, 0);
    std::mt19937 random(static_cast<std::uint32_t>(position));
    for (std::size_t i = 0; i < noise; ++i)
        state[i] = static_cast<std::uint8_t>(random());
    for (std::size_t i = 0; i < 8; ++i)
        state[STATE_SIZE - 1 - i] = static_cast<std::uint8_t>(position >> (8 * i));
    return state;
}

// Offers a state at every frame from 1 to `until`.
void play(SnapshotLadder& ladder, std::int64_t until, std::size_t noise) {
    for (std::int64_t position = 1; position <= until; ++position) {
        ladder.keep(position, STATE_SIZE, [&](std::vector<std::uint8_t>& state) {
            state = stateAt(position, noise);
            return true;
        });
    }
}

TEST(SnapshotLadderTest, PackedStatesComeBackAsSavedAndStaySmall) {
    SnapshotLadder ladder;
    ladder.reset(10, {.slots = 1000, .packed = true});
    play(ladder, 100, 100);
    ASSERT_EQ(ladder.snapshots().size(), 10u);
    std::size_t total = 0;
    for (const Snapshot& snapshot : ladder.snapshots()) {
        SCOPED_TRACE(snapshot.position);
        EXPECT_LT(snapshot.state.size(), static_cast<std::size_t>(STATE_SIZE / 20));
        EXPECT_EQ(ladder.stateOf(snapshot, STATE_SIZE), stateAt(snapshot.position, 100));
        total += snapshot.state.size();
    }
    EXPECT_EQ(ladder.bytes(), total);
    // Asked for another size than it was saved with: none.
    EXPECT_EQ(ladder.stateOf(ladder.snapshots().front(), STATE_SIZE - 1), std::nullopt);
    EXPECT_EQ(ladder.stateOf(ladder.snapshots().front(), 0), std::nullopt);
    // Unpacked, the state is kept as saved.
    SnapshotLadder plain;
    plain.reset(10);
    play(plain, 20, 100);
    ASSERT_EQ(plain.snapshots().size(), 2u);
    EXPECT_EQ(plain.snapshots().front().state, stateAt(10, 100));
    EXPECT_EQ(plain.bytes(), 2u * STATE_SIZE);
}

TEST(SnapshotLadderTest, StatesBeyondTheBytesThinTheLadderAndDoubleTheInterval) {
    // Each state packs to about 4 KiB of noise; 20 KiB hold four of them, not five.
    SnapshotLadder ladder;
    ladder.reset(10, {.slots = 1000, .bytes = 20 * 1024, .packed = true});
    play(ladder, 40, 4096);
    std::vector<std::int64_t> positions;
    for (const Snapshot& snapshot : ladder.snapshots())
        positions.push_back(snapshot.position);
    EXPECT_EQ(positions, (std::vector<std::int64_t>{10, 20, 30, 40}));
    EXPECT_EQ(ladder.interval(), 10);
    play(ladder, 50, 4096);  // a fifth is due: thinned to 20 and 40, and 50 is not due any more
    positions.clear();
    for (const Snapshot& snapshot : ladder.snapshots())
        positions.push_back(snapshot.position);
    EXPECT_EQ(positions, (std::vector<std::int64_t>{20, 40}));
    EXPECT_EQ(ladder.interval(), 20);
    // However long it plays, the states stay within the bytes and span what was played.
    for (std::int64_t until = 100; until <= 3000; until += 100) {
        play(ladder, until, 4096);
        ASSERT_LE(ladder.bytes(), 20u * 1024) << until;
        ASSERT_GE(ladder.snapshots().size(), 2u) << until;
        EXPECT_GE(ladder.snapshots().back().position, until - 2 * ladder.interval()) << until;
    }
    for (const Snapshot& snapshot : ladder.snapshots())
        EXPECT_EQ(ladder.stateOf(snapshot, STATE_SIZE), stateAt(snapshot.position, 4096)) << snapshot.position;
    // A state larger than all the bytes is never kept, and leaves the others.
    SnapshotLadder tiny;
    tiny.reset(10, {.bytes = 100, .packed = true});
    play(tiny, 30, 4096);
    EXPECT_TRUE(tiny.snapshots().empty());
    EXPECT_EQ(tiny.bytes(), 0u);
}

}  // namespace
}  // namespace orv::playback::native
