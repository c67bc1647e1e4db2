#pragma once

#include "playback/api/RepeatMode.hpp"

namespace orv::playback::api {

// The play modes kept in the preferences.
struct PlaybackModes {
    RepeatMode repeatMode = RepeatMode::OFF;
    bool shuffleEnabled = false;

    bool operator==(const PlaybackModes&) const = default;
};

}  // namespace orv::playback::api
