#include "feature/playlist/PlaylistContract.hpp"

#include "core/model/TextForm.hpp"
#include "platform/lang/Overloaded.hpp"

namespace orv::feature::playlist {

using core::model::RecordText;

std::ostream& operator<<(std::ostream& out, const PlaylistTrackItem& item) {
    RecordText(out, "PlaylistTrackItem")
        .field("entryId", item.entryId)
        .field("trackId", item.track.id)
        .field("title", item.track.title)
        .field("position", item.track.position)
        .field("gameTitle", item.track.gameTitle)
        .field("lengthMs", item.track.lengthMs)
        .field("isCurrent", item.track.isCurrent)
        .field("isFavorite", item.track.isFavorite)
        .field("artwork", item.track.artwork);
    return out;
}

std::ostream& operator<<(std::ostream& out, const PlaylistState& state) {
    RecordText(out, "PlaylistState")
        .field("isLoading", state.isLoading)
        .field("tracks", state.tracks)
        .field("working", state.working)
        .field("shuffleEnabled", state.shuffleEnabled)
        .field("repeatMode", state.repeatMode);
    return out;
}

std::ostream& operator<<(std::ostream& out, const Playing& playing) {
    RecordText(out, "Playing")
        .field("trackId", playing.trackId)
        .field("shuffleEnabled", playing.shuffleEnabled)
        .field("repeatMode", playing.repeatMode);
    return out;
}

std::ostream& playlist_intent::operator<<(std::ostream& out, const PlaylistIntent& intent) {
    namespace i = playlist_intent;
    std::visit(
        platform::lang::Overloaded{
            [&](const i::PlayTrack& c) { RecordText(out, "PlayTrack").field("entryId", c.entryId); },
            [&](const i::PlayAll&) { out << "PlayAll"; },
            [&](const i::Remove& c) { RecordText(out, "Remove").field("entryId", c.entryId); },
            [&](const i::Move& c) { RecordText(out, "Move").field("entryId", c.entryId).field("before", c.before); },
            [&](const i::ToggleFavorite& c) { RecordText(out, "ToggleFavorite").field("trackId", c.trackId); },
            [&](const i::Clear&) { out << "Clear"; },
            [&](const i::ToggleShuffle&) { out << "ToggleShuffle"; },
            [&](const i::CycleRepeatMode&) { out << "CycleRepeatMode"; },
            [&](const i::Export&) { out << "Export"; },
            [&](const i::Import&) { out << "Import"; },
            [&](const i::Share&) { out << "Share"; },
        },
        intent);
    return out;
}

std::ostream& playlist_intent::operator<<(std::ostream& out, const PlaylistEffect& effect) {
    namespace e = playlist_effect;
    std::visit(platform::lang::Overloaded{
                   [&](const e::Export&) { out << "Export"; },
                   [&](const e::Import&) { out << "Import"; },
                   [&](const e::Share&) { out << "Share"; },
               },
               effect);
    return out;
}

}  // namespace orv::feature::playlist
