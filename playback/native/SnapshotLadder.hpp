#pragma once

#include <cstdint>
#include <new>
#include <vector>

namespace orv::playback::native {

// One saved emulator state and the frame it was taken at.
struct Snapshot {
    std::int64_t position = 0;
    std::vector<std::uint8_t> state;
};

// The saved states a player seeks from: one is taken whenever `interval` frames have passed since the last (the
// first after one interval); when a 17th would be due the 16 are thinned to every second one and the interval
// doubles, so they always span the song played so far. A seek starts from the nearest one at or before its
// target. A state that cannot be saved (or allocated) is skipped: seeking then replays further.
// Thread affinity: that of its player.
class SnapshotLadder {
  public:
    static constexpr std::size_t SLOTS = 16;

    // Drops every state; the next interval is `interval` frames (0 or less: no states are taken).
    void reset(std::int64_t interval);

    // Takes a state at `position` when one is due: `save(std::vector<std::uint8_t>& state)` fills the
    // `stateSize` bytes and returns whether it could.
    template <typename Save>
    void keep(std::int64_t position, std::int64_t stateSize, Save&& save) {
        if (stateSize <= 0 || interval_ <= 0 || !dueAt(position)) {
            return;
        }
        if (snapshots_.size() == SLOTS) {
            thin();
            if (!dueAt(position)) {
                return;
            }
        }
        try {
            Snapshot snapshot{position, std::vector<std::uint8_t>(static_cast<std::size_t>(stateSize))};
            if (save(snapshot.state)) {
                snapshots_.push_back(std::move(snapshot));
            }
        } catch (const std::bad_alloc&) {
            // No room for this state.
        }
    }

    // The state a seek from `position` to `target` starts from: the last one at or before `target`, when the seek
    // goes back or that state lies ahead of `position`; otherwise null (emulate on from `position`, or from the
    // start when going back before every state).
    const Snapshot* startFor(std::int64_t target, std::int64_t position) const;

    std::int64_t interval() const { return interval_; }
    const std::vector<Snapshot>& snapshots() const { return snapshots_; }

  private:
    bool dueAt(std::int64_t position) const;
    void thin();

    std::vector<Snapshot> snapshots_;
    std::int64_t interval_ = 0;
};

}  // namespace orv::playback::native
