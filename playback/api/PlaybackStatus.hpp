#pragma once

#include <ostream>
#include <string_view>

namespace orv::playback::api {

// Load state of the current track.
enum class PlaybackStatus {
    // Nothing loaded: before the first load, after a stop, after a failure.
    IDLE,
    // A load is under way.
    BUFFERING,
    // The engine reported the track loaded.
    READY,
    // The queue played out.
    ENDED,
};

std::string_view nameOf(PlaybackStatus status);
std::ostream& operator<<(std::ostream& out, PlaybackStatus status);

}  // namespace orv::playback::api
