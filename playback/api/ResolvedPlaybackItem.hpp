#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "playback/api/PlaybackItem.hpp"

namespace orv::playback::api {

// Which file holds a track.
struct AudioSourceRef {
    // The catalog source id; the controller tells by it whether the file is already loaded.
    std::string id;
    // The file's location string, such as "asset:nsf/<file>", resolved by the music library.
    std::string uri;

    bool operator==(const AudioSourceRef&) const = default;
};

// Everything needed to load a track.
struct ResolvedPlaybackItem {
    // The item with fresh metadata.
    PlaybackItem item;
    AudioSourceRef source;
    // The song number inside the file, as the decoder counts it.
    std::int32_t trackIndex = 0;
    // The catalog's length and fade of the track, in ms.
    std::optional<std::int64_t> lengthMs;
    std::optional<std::int64_t> fadeMs;

    bool operator==(const ResolvedPlaybackItem&) const = default;
};

}  // namespace orv::playback::api
