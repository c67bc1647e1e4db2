#include "playback/player/CatalogPlaybackItemResolver.hpp"

namespace orv::playback::player {

CatalogPlaybackItemResolver::CatalogPlaybackItemResolver(std::shared_ptr<PlayableTrackCatalog> catalog,
                                                         std::function<std::string(std::int32_t)> untitledTitle)
    : catalog_(std::move(catalog)), untitledTitle_(std::move(untitledTitle)) {}

std::optional<api::ResolvedPlaybackItem> CatalogPlaybackItemResolver::resolve(const std::string& id) {
    const auto playable = catalog_->getPlayableTrack(id);
    if (!playable)
        return std::nullopt;
    return resolved(*playable);
}

std::vector<std::optional<api::ResolvedPlaybackItem>> CatalogPlaybackItemResolver::resolveAll(
    const std::vector<std::string>& ids) {
    std::vector<std::optional<api::ResolvedPlaybackItem>> out;
    for (const auto& playable : catalog_->getPlayableTracks(ids)) {
        out.push_back(playable ? std::optional(resolved(*playable)) : std::nullopt);
    }
    return out;
}

api::ResolvedPlaybackItem CatalogPlaybackItemResolver::resolved(const core::catalog::PlayableTrack& playable) const {
    const auto& track = playable.track;
    const auto& game = playable.game;
    std::string artist;
    for (std::size_t i = 0; i < game.composers.size(); ++i) {
        if (i > 0)
            artist += ", ";
        artist += game.composers[i].name;
    }
    api::PlaybackMetadata metadata{
        track.title ? *track.title : untitledTitle_(track.position),
        game.title,
        artist.empty() ? std::nullopt : std::optional(artist),
        game.artwork ? *game.artwork : "emblem:" + game.id,
        game.releaseYear,
    };
    return api::ResolvedPlaybackItem{
        api::PlaybackItem{track.id, std::move(metadata)},
        api::AudioSourceRef{playable.source.id, playable.source.location},
        track.subsongIndex,
        track.lengthMs,
        track.fadeMs,
    };
}

}  // namespace orv::playback::player
