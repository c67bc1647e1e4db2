#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/database/UserDaos.hpp"
#include "core/userdata/FavoritesRepository.hpp"

namespace orv::core::userdata {

// The favorites kept in user.db. Catches nothing: a failing query reaches the caller (in addAll, games added
// before a failure while adding the tracks stay). Holds no state of its own; thread affinity: any thread.
class RoomFavoritesRepository final : public FavoritesRepository {
  public:
    // `now`: wall-clock ms since 1970, the time a newly marked favorite gets.
    RoomFavoritesRepository(std::function<std::int64_t()> now, std::shared_ptr<database::FavoritesDao> dao);

    platform::concurrent::Flow<std::vector<std::string>> favoriteGameIds() override { return favoriteGameIds_; }
    platform::concurrent::Flow<std::vector<std::string>> favoriteTrackIds() override { return favoriteTrackIds_; }
    void addAll(const Favorites& favorites) override;
    Favorites allFavorites() override;
    void setGameFavorite(const std::string& gameId, bool favorite) override;
    void setTrackFavorite(const std::string& trackId, bool favorite) override;

  private:
    std::function<std::int64_t()> now_;
    std::shared_ptr<database::FavoritesDao> dao_;
    platform::concurrent::Flow<std::vector<std::string>> favoriteGameIds_;
    platform::concurrent::Flow<std::vector<std::string>> favoriteTrackIds_;
};

}  // namespace orv::core::userdata
