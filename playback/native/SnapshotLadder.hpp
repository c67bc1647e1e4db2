#pragma once

#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <vector>

namespace orv::playback::native {

// One saved emulator state and the frame it was taken at. `state` holds the bytes as saved, or, when the ladder
// packs its states, the raw deflate data of those bytes with their runs of zeros left out (ZeroRuns.hpp).
struct Snapshot {
    std::int64_t position = 0;
    std::vector<std::uint8_t> state;
};

// How many states a ladder keeps before it thins them, and whether it packs them.
struct LadderBounds {
    // States kept at most; one more due thins them.
    std::size_t slots = 16;
    // Bytes all kept states may take together (packed, when packed); a state that would go beyond thins them.
    std::size_t bytes = std::numeric_limits<std::size_t>::max();
    // True: each state is kept packed (an emulator's state is mostly zeros) and unpacked for a seek.
    bool packed = false;
    bool operator==(const LadderBounds&) const = default;
};

// The saved states a player seeks from: one is taken whenever `interval` frames have passed since the last (the
// first after one interval); when one more would go beyond the bounds (slots or bytes) the kept ones are thinned
// to every second one and the interval doubles, so they always span the song played so far. A seek starts from
// the nearest one at or before its target. A state that cannot be saved, packed or allocated is skipped: seeking
// then replays further. Thread affinity: that of its player.
class SnapshotLadder {
  public:
    // Drops every state; the next interval is `interval` frames (0 or less: no states are taken).
    void reset(std::int64_t interval, const LadderBounds& bounds = {});

    // Takes a state at `position` when one is due: `save(std::vector<std::uint8_t>& state)` fills the
    // `stateSize` bytes and returns whether it could.
    template <typename Save>
    void keep(std::int64_t position, std::int64_t stateSize, Save&& save) {
        if (!due(position, stateSize)) {
            return;
        }
        if (snapshots_.size() >= bounds_.slots) {
            thin();
            if (!dueAt(position)) {
                return;
            }
        }
        try {
            Snapshot snapshot{position, std::vector<std::uint8_t>(static_cast<std::size_t>(stateSize))};
            if (save(snapshot.state)) {
                store(std::move(snapshot));
            }
        } catch (const std::bad_alloc&) {
            // No room for this state.
        }
    }

    // Whether keep() at `position` would take a state of `stateSize` bytes.
    bool due(std::int64_t position, std::int64_t stateSize) const {
        return stateSize > 0 && interval_ > 0 && dueAt(position);
    }

    // The state a seek from `position` to `target` starts from: the last one at or before `target`, when the seek
    // goes back or that state lies ahead of `position`; otherwise null (emulate on from `position`, or from the
    // start when going back before every state).
    const Snapshot* startFor(std::int64_t target, std::int64_t position) const;

    // The bytes `snapshot` was saved with (inflated when packed): `stateSize` of them, or none when they cannot
    // be had.
    std::optional<std::vector<std::uint8_t>> stateOf(const Snapshot& snapshot, std::int64_t stateSize) const;

    std::int64_t interval() const { return interval_; }
    const std::vector<Snapshot>& snapshots() const { return snapshots_; }
    // The bytes the kept states take together (packed, when packed).
    std::size_t bytes() const { return bytes_; }

  private:
    bool dueAt(std::int64_t position) const;
    void thin();
    // Packs the saved state when the ladder packs, thins until it fits the bytes, then keeps it if still due.
    void store(Snapshot snapshot);
    // Debug builds: stops the program when the kept states break the bounds or their order.
    void checkBounds() const;

    std::vector<Snapshot> snapshots_;
    std::int64_t interval_ = 0;
    LadderBounds bounds_;
    std::size_t bytes_ = 0;
};

}  // namespace orv::playback::native
