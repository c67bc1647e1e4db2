#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/database/BoundIds.hpp"
#include "core/database/PlaylistDao.hpp"
#include "core/database/UserEntities.hpp"
#include "platform/concurrent/Flow.hpp"

namespace orv::core::database {

// The query objects of user.db for favourites and play history (the playlist's is in PlaylistDao.hpp). Calls other
// than observe... block: run them on the IO pool. Each write is a transaction of its own, or joins the one open on
// the calling thread. Thread affinity: any thread.

class FavoritesDao {
  public:
    virtual ~FavoritesDao() = default;
    // Adding a favorite that exists keeps its first addedAtMs.
    virtual void addGame(const FavoriteGameEntity& game) = 0;
    virtual void addGames(const std::vector<FavoriteGameEntity>& games) = 0;
    virtual void addTrack(const FavoriteTrackEntity& track) = 0;
    virtual void addTracks(const std::vector<FavoriteTrackEntity>& tracks) = 0;
    virtual int32_t gameCount() = 0;
    virtual std::vector<FavoriteGameEntity> games() = 0;
    virtual platform::concurrent::Flow<std::vector<std::string>> observeGameIds() = 0;
    virtual platform::concurrent::Flow<std::vector<std::string>> observeTrackIds() = 0;
    virtual void removeGame(const std::string& gameId) = 0;
    virtual void removeTrack(const std::string& trackId) = 0;
    virtual std::vector<FavoriteTrackEntity> tracks() = 0;
};

class PlayHistoryDao {
  public:
    virtual ~PlayHistoryDao() = default;
    // Track ids, newest first.
    virtual platform::concurrent::Flow<std::vector<std::string>> observeRecent(int32_t limit) = 0;
    // One row per track with its newest play time.
    virtual void put(const PlayedTrackEntity& played) = 0;
    // Keeps the `keep` newest rows (ties by track id), the order observeRecent lists.
    virtual void trim(int32_t keep) = 0;
};

}  // namespace orv::core::database
