#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/model/TrackListing.hpp"
#include "core/userdata/PlaylistEntry.hpp"
#include "feature/playlist/PlaylistContract.hpp"
#include "playback/api/PlayerState.hpp"

namespace orv::feature::playlist {

// Every catalog track by its id, pointing into the listings, which it keeps alive (no listing is copied); of two
// listings with one id the later wins.
struct TracksById {
    std::shared_ptr<const std::vector<core::model::TrackListing>> listings;
    std::unordered_map<std::string_view, const core::model::TrackListing*> byId;
};
using FavoriteTrackIds = std::unordered_set<std::string>;

TracksById indexTracks(std::shared_ptr<const std::vector<core::model::TrackListing>> listings);

// What the playlist shows of the player: the current item's id (none without one) and the two modes.
Playing playingOf(const playback::api::PlayerState& state);

// The rows of the stored entries in their order, each with its catalog face; an entry whose track the catalog does
// not know is left out (neither shown nor played). Linear in the entries: one lookup per entry in each index.
PlaylistState reducePlaylist(const std::vector<core::userdata::PlaylistEntry>& entries, const TracksById& tracks,
                             const FavoriteTrackIds& favorites, const Playing& playing,
                             const std::optional<core::userdata::PlaylistWork>& working);

// The play queue of the shown rows: the track ids, the titles ("" for an untitled row), the game titles as album.
std::vector<playback::api::PlaybackItem> queueOf(const std::vector<PlaylistTrackItem>& rows);

}  // namespace orv::feature::playlist
