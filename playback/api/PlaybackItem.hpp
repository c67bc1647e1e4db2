#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace orv::playback::api {

// Display information of a queue entry: what the player screens and the desktop's media controls show.
struct PlaybackMetadata {
    // Never absent: an untitled track gets a numbered placeholder.
    std::string title;
    // The game's title.
    std::optional<std::string> album;
    // The composers joined by ", ".
    std::optional<std::string> artist;
    // A location string, or "emblem:" followed by the game id.
    std::optional<std::string> artworkUri;
    std::optional<std::int32_t> year;

    bool operator==(const PlaybackMetadata&) const = default;
};

// One queue entry.
struct PlaybackItem {
    // The catalog track id: the key by which the item is resolved, kept and recorded in the play history.
    std::string id;
    PlaybackMetadata metadata;

    bool operator==(const PlaybackItem&) const = default;
};

// "PlaybackMetadata(title=<title>, album=<album>, artist=<artist>, artworkUri=<artworkUri>, year=<year>)", an
// absent value as null.
std::ostream& operator<<(std::ostream& out, const PlaybackMetadata& metadata);
std::ostream& operator<<(std::ostream& out, const PlaybackItem& item);

}  // namespace orv::playback::api
