#pragma once

#include <cstdint>
#include <functional>

#include "core/userdata/FavoritesRepository.hpp"
#include "platform/concurrent/StateFlow.hpp"

namespace orv::core::userdata {

// The favorites of a run in which user.db could not be opened: kept in memory, lost at exit. Ids with equal
// times are ordered by UTF-16 code units. No failure cases. Thread affinity: any thread; every change is a
// compare-and-set on the list's state flow, so concurrent changes never lose one another.
class UnsavedFavoritesRepository final : public FavoritesRepository {
  public:
    explicit UnsavedFavoritesRepository(std::function<std::int64_t()> now);

    platform::concurrent::Flow<std::vector<std::string>> favoriteGameIds() override { return favoriteGameIds_; }
    platform::concurrent::Flow<std::vector<std::string>> favoriteTrackIds() override { return favoriteTrackIds_; }
    void addAll(const Favorites& favorites) override;
    Favorites allFavorites() override;
    void setGameFavorite(const std::string& gameId, bool favorite) override;
    void setTrackFavorite(const std::string& trackId, bool favorite) override;

  private:
    void set(const platform::concurrent::MutableStateFlow<std::vector<Favorite>>& list, const std::string& id,
             bool favorite);

    std::function<std::int64_t()> now_;
    platform::concurrent::MutableStateFlow<std::vector<Favorite>> games_;
    platform::concurrent::MutableStateFlow<std::vector<Favorite>> tracks_;
    platform::concurrent::Flow<std::vector<std::string>> favoriteGameIds_;
    platform::concurrent::Flow<std::vector<std::string>> favoriteTrackIds_;
};

}  // namespace orv::core::userdata
