#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "playback/api/RepeatMode.hpp"

namespace orv::playback::mpris {

// The now-playing entry as the bridge last wrote it for the desktop's media controls.
struct NowPlayingEntry {
    // The queue item's id; the desktop sees it as an object path (trackObjectPath).
    std::string itemId;
    std::string title;
    std::optional<std::string> album;
    // Absent when the item has no artist or an empty one.
    std::optional<std::string> artist;
    std::optional<std::int64_t> durationMs;
    // Position when the entry was written; the desktop extrapolates it while `playing`.
    std::int64_t positionMs = 0;
    bool playing = false;
    // Nothing is loaded (stopped, failed, or not started yet): the desktop shows the entry as stopped.
    bool stopped = false;
    // A file:// address of the picture in the runtime folder, once it is written.
    std::optional<std::string> artUrl;

    bool operator==(const NowPlayingEntry&) const = default;
};

// The state of the desktop's transport controls.
struct RemoteControlState {
    bool canGoNext = false;
    bool canGoPrevious = false;
    api::RepeatMode repeatMode = api::RepeatMode::OFF;
    bool shuffle = false;

    bool operator==(const RemoteControlState&) const = default;
};

// The object path that names an item on the bus: "/org/orveltide/track/t" and the hex digits of the id's bytes
// (object path elements allow only [A-Za-z0-9_], and ids hold ':' and '/'). One id always gives the same path.
std::string trackObjectPath(const std::string& itemId);

// The bus's loop status ("None", "Track", "Playlist") of a repeat rule, and back; none for any other text.
std::string loopStatusOf(api::RepeatMode mode);
std::optional<api::RepeatMode> repeatModeOfLoopStatus(const std::string& loopStatus);

}  // namespace orv::playback::mpris
