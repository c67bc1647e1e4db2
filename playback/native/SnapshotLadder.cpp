#include "playback/native/SnapshotLadder.hpp"

#include <algorithm>

namespace orv::playback::native {

void SnapshotLadder::reset(std::int64_t interval) {
    snapshots_.clear();
    interval_ = interval;
}

bool SnapshotLadder::dueAt(std::int64_t position) const {
    const std::int64_t last = snapshots_.empty() ? 0 : snapshots_.back().position;
    return position >= last + interval_;
}

void SnapshotLadder::thin() {
    std::vector<Snapshot> kept;
    kept.reserve(SLOTS);
    for (std::size_t i = 1; i < snapshots_.size(); i += 2) {
        kept.push_back(std::move(snapshots_[i]));
    }
    snapshots_ = std::move(kept);
    interval_ *= 2;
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

}  // namespace orv::playback::native
