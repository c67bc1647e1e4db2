#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orv::core::model {

// What a row of a track list shows of its track, wherever the list is (all tracks, search results, favourites,
// the playlist): its title or, for an untitled track, its place in its game; its game's title, its length and fade;
// whether it is the player's current track; and its artwork.
struct TrackFace {
    // None for an untitled track.
    std::optional<std::string> title;
    // Place in its game, from 1.
    std::int32_t position = 0;
    std::string gameTitle;
    std::optional<std::int64_t> lengthMs;
    // The track's own fade; none: the default fade.
    std::optional<std::int64_t> fadeMs;
    bool isCurrent = false;
    // The game's artwork, else "emblem:" and the track's game id.
    std::optional<std::string> artwork;

    bool operator==(const TrackFace&) const = default;
};

}  // namespace orv::core::model
