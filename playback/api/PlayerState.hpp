#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "playback/api/FailureKind.hpp"
#include "playback/api/PlaybackItem.hpp"
#include "playback/api/PlaybackStatus.hpp"
#include "playback/api/RepeatMode.hpp"

namespace orv::playback::api {

// The last failure of the player: a plain English sentence (for the log, and shown as it is for OTHER) and the
// kind of failure the player screens tell in the user's words.
struct PlaybackError {
    std::string message;
    FailureKind kind = FailureKind::OTHER;

    bool operator==(const PlaybackError&) const = default;
};

// The observable state of the player, published as a whole after every change. The derived values are computed
// on each call and never fail: every index is tested against the queue size first.
struct PlayerState {
    PlaybackStatus status = PlaybackStatus::IDLE;
    // The user wants sound (play pressed, not paused).
    bool playWhenReady = false;
    std::vector<PlaybackItem> queue;
    // Index into `queue` of the current item, -1 when none.
    std::int32_t currentIndex = -1;
    std::int64_t positionMs = 0;
    // Length plus fade of the loaded track; absent until its timing is known.
    std::optional<std::int64_t> durationMs;
    RepeatMode repeatMode = RepeatMode::OFF;
    bool shuffleEnabled = false;
    // The shuffled play order as a permutation of queue indices; filled only while shuffle is on.
    std::vector<std::int32_t> playOrder;
    std::optional<PlaybackError> error;

    bool operator==(const PlayerState&) const = default;

    // queue[currentIndex] when the index is inside the queue.
    std::optional<PlaybackItem> currentItem() const;
    bool hasNext() const;
    // The queue index that "previous" goes to, or none.
    std::optional<std::int32_t> previousIndex() const;
    // Where the current item stands in play order: its place in the shuffled order (-1 when it is not there), or
    // the current index itself in queue order.
    std::int32_t playPosition() const;
    // The queue index at a place in play order; `place` must lie inside the queue.
    std::int32_t indexAt(std::int32_t place) const;

  private:
    // The shuffled order counts only when shuffle is on and it covers the whole queue.
    bool usesShuffledOrder() const;
};

std::ostream& operator<<(std::ostream& out, const PlaybackError& error);
std::ostream& operator<<(std::ostream& out, const PlayerState& state);

}  // namespace orv::playback::api
