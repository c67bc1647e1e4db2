#pragma once

#include <string>
#include <vector>

#include "core/userdata/Favorites.hpp"
#include "platform/concurrent/Flow.hpp"

namespace orv::core::userdata {

// The favorite games and tracks. Both collections are ordered newest first (addedAtMs descending, equal times by
// id ascending); marking an id that is a favorite already keeps its first time. Every operation but the flows
// blocks (call it on the IO pool); a storage failure reaches the caller. Thread affinity: any thread.
class FavoritesRepository {
  public:
    virtual ~FavoritesRepository() = default;

    // The ids of all favorite games in order; a new list after every change.
    virtual platform::concurrent::Flow<std::vector<std::string>> favoriteGameIds() = 0;
    virtual platform::concurrent::Flow<std::vector<std::string>> favoriteTrackIds() = 0;
    // Adds games, then tracks, with their own times; ids that are favorites already keep their entry, and within
    // one list the first entry of an id wins.
    virtual void addAll(const Favorites& favorites) = 0;
    virtual Favorites allFavorites() = 0;
    // Marks the game stamped with the current time, or unmarks it; unmarking a non-favorite changes nothing.
    virtual void setGameFavorite(const std::string& gameId, bool favorite) = 0;
    virtual void setTrackFavorite(const std::string& trackId, bool favorite) = 0;
};

}  // namespace orv::core::userdata
