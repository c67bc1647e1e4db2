/*
 * Turns stored playlist entries into the rows to show, and rows into a play queue. The catalog
 * index and the player snapshot are built separately and passed to the reducer, which reads
 * nothing else and keeps no state between calls.
 */
#include "feature/playlist/PlaylistRows.hpp"

namespace orv::feature::playlist {

TracksById indexTracks(std::shared_ptr<const std::vector<core::model::TrackListing>> listings) {
    // The listings must not be null. The parameter is empty after this move, so the lines below
    // read through the index.
    TracksById index{std::move(listings), {}};
    index.byId.reserve(index.listings->size());
    // On a duplicate id only the pointer is replaced: the key still views the earlier listing's
    // id, which the shared vector keeps alive too.
    for (const core::model::TrackListing& listing : *index.listings)
        index.byId.insert_or_assign(listing.track.id, &listing);
    return index;
}

Playing playingOf(const playback::api::PlayerState& state) {
    std::optional<playback::api::PlaybackItem> current = state.currentItem();
    return Playing{
        .trackId = current ? std::optional(std::move(current->id)) : std::nullopt,
        .shuffleEnabled = state.shuffleEnabled,
        .repeatMode = state.repeatMode,
    };
}

PlaylistState reducePlaylist(const std::vector<core::userdata::PlaylistEntry>& entries, const TracksById& tracks,
                             const FavoriteTrackIds& favorites, const Playing& playing,
                             const std::optional<core::userdata::PlaylistWork>& working) {
    PlaylistState state{
        .isLoading = false,
        .tracks = {},
        .working = working,
        .shuffleEnabled = playing.shuffleEnabled,
        .repeatMode = playing.repeatMode,
    };
    state.tracks.reserve(entries.size());
    for (const core::userdata::PlaylistEntry& entry : entries) {
        const auto found = tracks.byId.find(entry.trackId);
        if (found == tracks.byId.end())
            continue;
        PlaylistTrackItem row{.entryId = entry.entryId, .track = playback::api::trackRowOf(*found->second)};
        row.track.id = entry.trackId;
        // With no current item this is false for every row; a track entered twice is marked in
        // both rows, since only track ids are compared.
        row.track.isCurrent = playing.trackId == entry.trackId;
        row.track.isFavorite = favorites.contains(entry.trackId);
        state.tracks.push_back(std::move(row));
    }
    return state;
}

std::vector<playback::api::PlaybackItem> queueOf(const std::vector<PlaylistTrackItem>& rows) {
    std::vector<playback::api::PlaybackItem> queue;
    queue.reserve(rows.size());
    // One item per row, in order, so row 2 is queue item 2.
    for (const PlaylistTrackItem& row : rows)
        queue.push_back(playback::api::playbackItemOf(row.track));
    return queue;
}

}  // namespace orv::feature::playlist
