#include "core/userdata/RoomFavoritesRepository.hpp"

#include <stdexcept>

namespace orv::core::userdata {

using database::FavoriteGameEntity;
using database::FavoriteTrackEntity;

RoomFavoritesRepository::RoomFavoritesRepository(std::function<std::int64_t()> now,
                                                 std::shared_ptr<database::FavoritesDao> dao)
    : now_(std::move(now)),
      dao_(std::move(dao)),
      favoriteGameIds_(dao_ ? dao_->observeGameIds() : throw std::invalid_argument("Favorites need a DAO")),
      favoriteTrackIds_(dao_->observeTrackIds()) {
    if (!now_)
        throw std::invalid_argument("Favorites need a clock");
}

void RoomFavoritesRepository::addAll(const Favorites& favorites) {
    std::vector<FavoriteGameEntity> games;
    games.reserve(favorites.games.size());
    for (const Favorite& f : favorites.games)
        games.push_back({f.id, f.addedAtMs});
    dao_->addGames(games);
    std::vector<FavoriteTrackEntity> tracks;
    tracks.reserve(favorites.tracks.size());
    for (const Favorite& f : favorites.tracks)
        tracks.push_back({f.id, f.addedAtMs});
    dao_->addTracks(tracks);
}

Favorites RoomFavoritesRepository::allFavorites() {
    Favorites result;
    for (auto& row : dao_->games())
        result.games.push_back({std::move(row.gameId), row.addedAtMs});
    for (auto& row : dao_->tracks())
        result.tracks.push_back({std::move(row.trackId), row.addedAtMs});
    return result;
}

void RoomFavoritesRepository::setGameFavorite(const std::string& gameId, bool favorite) {
    if (favorite)
        dao_->addGame({gameId, now_()});
    else
        dao_->removeGame(gameId);
}

void RoomFavoritesRepository::setTrackFavorite(const std::string& trackId, bool favorite) {
    if (favorite)
        dao_->addTrack({trackId, now_()});
    else
        dao_->removeTrack(trackId);
}

}  // namespace orv::core::userdata
