#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "core/model/TrackFace.hpp"
#include "core/model/TrackListing.hpp"
#include "playback/api/PlaybackItem.hpp"

namespace orv::playback::api {

// One track as a row of the track lists (all tracks, the search results, the favourites, the playlist): its face
// and its three marks.
struct TrackRow {
    // The catalog track id.
    std::string id;
    // None for an untitled track.
    std::optional<std::string> title;
    // Place in its game, from 1.
    std::int32_t position = 0;
    std::string gameTitle;
    std::optional<std::int64_t> lengthMs;
    // None: the default fade.
    std::optional<std::int64_t> fadeMs;
    bool isCurrent = false;
    bool isFavorite = false;
    bool inPlaylist = false;
    // Always filled: the game's artwork, else "emblem:" and the track's game id.
    std::optional<std::string> artwork;

    bool operator==(const TrackRow&) const = default;
};

// The listing's face as a row, every mark false.
TrackRow trackRowOf(const core::model::TrackListing& listing);

// What the row shows of its track.
core::model::TrackFace faceOf(const TrackRow& row);

// The queue entry that plays the row: its id, its title ("" for an untitled row), its game's title as album and
// its artwork.
PlaybackItem playbackItemOf(const TrackRow& row);

// "TrackRow(id=<id>, title=<title>, position=<position>, ...)", an absent value as null.
std::ostream& operator<<(std::ostream& out, const TrackRow& row);

}  // namespace orv::playback::api
