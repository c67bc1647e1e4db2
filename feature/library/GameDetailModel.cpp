#include "feature/library/GameDetailModel.hpp"

#include <string_view>

namespace orv::feature::library {

using core::model::GameDetail;

namespace {

// Where a game without artwork of its own shows its emblem: this and the game's id.
constexpr std::string_view EMBLEM = "emblem:";

}  // namespace

std::string artworkOrEmblem(const core::model::Game& game) {
    return game.artwork.value_or(std::string(EMBLEM) + game.id);
}

bool sameArtworkOrEmblem(const std::optional<std::string>& artwork, const std::string& gameId,
                         const std::optional<std::string>& otherArtwork, const std::string& otherGameId) {
    auto isEmblemOf = [&](const std::string& address, const std::string& id) {
        return address.size() == EMBLEM.size() + id.size() && address.starts_with(EMBLEM) && address.ends_with(id);
    };
    if (artwork && otherArtwork)
        return *artwork == *otherArtwork;
    if (artwork)
        return isEmblemOf(*artwork, otherGameId);
    if (otherArtwork)
        return isEmblemOf(*otherArtwork, gameId);
    return gameId == otherGameId;
}

GameDetailState reduceGameDetail(const std::optional<GameDetail>& detail,
                                 const std::optional<std::string>& currentTrackId, bool gameIsFavorite,
                                 const std::set<std::string>& favoriteTrackIds,
                                 const std::set<std::string>& playlistTrackIds) {
    if (!detail)
        return GameDetailState{.isLoading = false};
    const core::model::Game& game = detail->game;
    GameHeader header{.title = game.title,
                      .system = game.system,
                      .releaseYear = game.releaseYear,
                      .alternateTitles = game.alternateTitles,
                      .artwork = artworkOrEmblem(game)};
    if (game.publisher)
        header.publisher = game.publisher->name;
    if (game.developer)
        header.developer = game.developer->name;
    for (const core::model::Composer& composer : game.composers)
        header.composers.push_back(composer.name);

    std::vector<TrackListItem> rows;
    rows.reserve(detail->tracks.size());
    for (const core::model::Track& track : detail->tracks) {
        rows.push_back({.id = track.id,
                        .position = track.position,
                        .title = track.title,
                        .lengthMs = track.lengthMs,
                        .fadeMs = track.fadeMs,
                        .isCurrent = currentTrackId && *currentTrackId == track.id,
                        .isFavorite = favoriteTrackIds.contains(track.id),
                        .inPlaylist = playlistTrackIds.contains(track.id),
                        .exclusiveRegion = track.exclusiveRegion});
    }
    return GameDetailState{
        .isLoading = false, .game = std::move(header), .tracks = std::move(rows), .isFavorite = gameIsFavorite};
}

std::vector<playback::api::PlaybackItem> toPlaybackQueue(const GameDetail& detail) {
    std::string artist;
    for (const core::model::Composer& composer : detail.game.composers) {
        if (&composer != &detail.game.composers.front())
            artist += ", ";
        artist += composer.name;
    }
    const std::string artwork = artworkOrEmblem(detail.game);
    std::vector<playback::api::PlaybackItem> queue;
    queue.reserve(detail.tracks.size());
    for (const core::model::Track& track : detail.tracks) {
        queue.push_back({.id = track.id,
                         .metadata = {.title = track.title.value_or(""),
                                      .album = detail.game.title,
                                      .artist = artist.empty() ? std::nullopt : std::optional<std::string>(artist),
                                      .artworkUri = artwork}});
    }
    return queue;
}

}  // namespace orv::feature::library
