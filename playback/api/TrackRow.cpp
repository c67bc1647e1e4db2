#include "playback/api/TrackRow.hpp"

#include "core/model/TextForm.hpp"

namespace orv::playback::api {

TrackRow trackRowOf(const core::model::TrackListing& listing) {
    const core::model::Track& track = listing.track;
    return TrackRow{
        .id = track.id,
        .title = track.title,
        .position = track.position,
        .gameTitle = listing.gameTitle,
        .lengthMs = track.lengthMs,
        .fadeMs = track.fadeMs,
        .artwork = listing.gameArtwork ? *listing.gameArtwork : "emblem:" + track.gameId,
    };
}

core::model::TrackFace faceOf(const TrackRow& row) {
    return core::model::TrackFace{
        .title = row.title,
        .position = row.position,
        .gameTitle = row.gameTitle,
        .lengthMs = row.lengthMs,
        .fadeMs = row.fadeMs,
        .isCurrent = row.isCurrent,
        .artwork = row.artwork,
    };
}

PlaybackItem playbackItemOf(const TrackRow& row) {
    return PlaybackItem{
        .id = row.id,
        .metadata = {.title = row.title.value_or(""),
                     .album = row.gameTitle,
                     .artist = std::nullopt,
                     .artworkUri = row.artwork,
                     .year = std::nullopt},
    };
}

std::ostream& operator<<(std::ostream& out, const TrackRow& row) {
    core::model::RecordText(out, "TrackRow")
        .field("id", row.id)
        .field("title", row.title)
        .field("position", row.position)
        .field("gameTitle", row.gameTitle)
        .field("lengthMs", row.lengthMs)
        .field("fadeMs", row.fadeMs)
        .field("isCurrent", row.isCurrent)
        .field("isFavorite", row.isFavorite)
        .field("inPlaylist", row.inPlaylist)
        .field("artwork", row.artwork);
    return out;
}

}  // namespace orv::playback::api
