#include "playback/native/SnapshotLadder.hpp"

#include <algorithm>
#include <cassert>

#include "core/archive/ZlibGlue.hpp"
#include "platform/errors/StateError.hpp"
#include "playback/native/ZeroRuns.hpp"

namespace orv::playback::native {

namespace {

// zlib's fastest level. The runs of zeros (most of a state) are left out before, so zlib, which is slow over
// them (about 4 ms for a GBA state of 400 KB), only packs what the state holds.
constexpr int PACK_LEVEL = 1;

}  // namespace

void SnapshotLadder::reset(std::int64_t interval, const LadderBounds& bounds) {
    snapshots_.clear();
    interval_ = interval;
    bounds_ = bounds;
    bytes_ = 0;
}

bool SnapshotLadder::dueAt(std::int64_t position) const {
    const std::int64_t last = snapshots_.empty() ? 0 : snapshots_.back().position;
    return position >= last + interval_;
}

void SnapshotLadder::thin() {
    std::vector<Snapshot> kept;
    kept.reserve(snapshots_.size() / 2 + 1);
    bytes_ = 0;
    for (std::size_t i = 1; i < snapshots_.size(); i += 2) {
        bytes_ += snapshots_[i].state.size();
        kept.push_back(std::move(snapshots_[i]));
    }
    snapshots_ = std::move(kept);
    interval_ *= 2;
}

void SnapshotLadder::store(Snapshot snapshot) {
    if (bounds_.packed) {
        try {
            snapshot.state = core::archive::zlibDeflate(withoutZeroRuns(snapshot.state), PACK_LEVEL);
        } catch (const platform::errors::StateError&) {
            return;  // zlib failed: no state this time
        }
    }
    const std::size_t size = snapshot.state.size();
    if (size > bounds_.bytes) {
        return;
    }
    while (bytes_ + size > bounds_.bytes) {
        thin();
    }
    if (!dueAt(snapshot.position)) {
        return;
    }
    bytes_ += size;
    snapshots_.push_back(std::move(snapshot));
    checkBounds();
}

void SnapshotLadder::checkBounds() const {
#ifndef NDEBUG
    // Within the bounds, in the order of their positions, and bytes_ their sum (at most `slots` of them).
    std::size_t sum = 0;
    for (std::size_t i = 0; i < snapshots_.size(); ++i) {
        assert(i == 0 || snapshots_[i - 1].position < snapshots_[i].position);
        sum += snapshots_[i].state.size();
    }
    assert(snapshots_.size() <= bounds_.slots && bytes_ == sum && bytes_ <= bounds_.bytes);
#endif
}

const Snapshot* SnapshotLadder::startFor(std::int64_t target, std::int64_t position) const {
    if (snapshots_.empty() || snapshots_.front().position > target) {
        return nullptr;
    }
    const auto after = std::upper_bound(snapshots_.begin(), snapshots_.end(), target,
                                        [](std::int64_t t, const Snapshot& s) { return t < s.position; });
    const Snapshot& nearest = *(after - 1);
    return target < position || nearest.position > position ? &nearest : nullptr;
}

std::optional<std::vector<std::uint8_t>> SnapshotLadder::stateOf(const Snapshot& snapshot,
                                                                 std::int64_t stateSize) const {
    if (stateSize <= 0 || stateSize > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    try {
        const auto size = static_cast<std::size_t>(stateSize);
        if (!bounds_.packed) {
            return snapshot.state.size() == size ? std::optional(snapshot.state) : std::nullopt;
        }
        // The squeezed state is at most 8 bytes longer than the state.
        const auto most =
            static_cast<std::int32_t>(std::min<std::int64_t>(stateSize + 8, std::numeric_limits<std::int32_t>::max()));
        const std::optional<std::vector<std::uint8_t>> squeezed = core::archive::zlibInflate(
            snapshot.state, most, static_cast<std::int32_t>(std::min<std::int64_t>(stateSize, 4096)));
        return squeezed ? withZeroRuns(*squeezed, size) : std::nullopt;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

}  // namespace orv::playback::native
