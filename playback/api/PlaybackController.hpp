#pragma once

#include <cstdint>
#include <vector>

#include "platform/concurrent/StateFlow.hpp"
#include "playback/api/PlaybackItem.hpp"
#include "playback/api/PlayerState.hpp"
#include "playback/api/RepeatMode.hpp"

namespace orv::playback::api {

// The one playback service the screens, the media controls and the play-history recorder use.
// Thread affinity: every operation on the main thread; each returns at once and the work goes on in the
// controller's tasks.
class PlaybackController {
  public:
    virtual ~PlaybackController() = default;

    // The published state: the current value plus every change.
    virtual platform::concurrent::StateFlow<PlayerState> state() const = 0;
    // Stop wanting sound, keeping the position.
    virtual void pause() = 0;
    // Want sound; reloads or restarts as the status requires.
    virtual void play() = 0;
    // Jumps within the loaded track.
    virtual void seekTo(std::int64_t positionMs) = 0;
    // Replaces the queue and loads the start item.
    virtual void setQueue(std::vector<PlaybackItem> items, std::int32_t startIndex, bool play) = 0;
    // Changes and keeps the repeat rule.
    virtual void setRepeatMode(RepeatMode mode) = 0;
    // Changes and keeps the shuffle flag.
    virtual void setShuffleEnabled(bool enabled) = 0;
    // Makes that queue item current and loads it.
    virtual void skipToIndex(std::int32_t index) = 0;
    // Advances in play order.
    virtual void skipToNext() = 0;
    // Restarts the track or goes back in play order.
    virtual void skipToPrevious() = 0;
    // Stops the engine and returns to IDLE, keeping the queue.
    virtual void stop() = 0;
};

}  // namespace orv::playback::api
