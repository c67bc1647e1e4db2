/*
 * Declares the three user.db DAOs, which differ in tables but share one pattern: each holds a
 * shared Database and passes its calls on to it. Calls that return plain values or nothing finish
 * their work before returning, while the observe methods return a Flow for later results.
 */
#pragma once

#include <memory>

#include "core/database/Database.hpp"
#include "core/database/UserDaos.hpp"

namespace orv::core::database {

// The user.db implementations: fixed statements, each prepared for one call. The playlist one is not final: tests
// derive from it to record the calls its bodies make. Thread affinity: any thread (calls block); no own state.

class SqliteFavoritesDao final : public FavoritesDao {
  public:
    explicit SqliteFavoritesDao(std::shared_ptr<Database> database) : database_(std::move(database)) {}
    void addGame(const FavoriteGameEntity& game) override;
    // The whole list goes into one insert call, unlike a loop over addGame, which makes a write
    // for every game.
    void addGames(const std::vector<FavoriteGameEntity>& games) override;
    void addTrack(const FavoriteTrackEntity& track) override;
    void addTracks(const std::vector<FavoriteTrackEntity>& tracks) override;
    int32_t gameCount() override;
    std::vector<FavoriteGameEntity> games() override;
    platform::concurrent::Flow<std::vector<std::string>> observeGameIds() override;
    platform::concurrent::Flow<std::vector<std::string>> observeTrackIds() override;
    void removeGame(const std::string& gameId) override;
    void removeTrack(const std::string& trackId) override;
    std::vector<FavoriteTrackEntity> tracks() override;

  private:
    std::shared_ptr<Database> database_;
};

class SqlitePlayHistoryDao final : public PlayHistoryDao {
  public:
    explicit SqlitePlayHistoryDao(std::shared_ptr<Database> database) : database_(std::move(database)) {}
    platform::concurrent::Flow<std::vector<std::string>> observeRecent(int32_t limit) override;
    void put(const PlayedTrackEntity& played) override;
    // put does not trim, so the table grows by a row per new track until this is called.
    void trim(int32_t keep) override;

  private:
    std::shared_ptr<Database> database_;
};

// The single-statement methods are the steps; append, move, removeTracks and replace wrap
// inherited bodies in one write. Those bodies reach the steps by virtual call, so an override in a
// subclass takes effect there too.
class SqlitePlaylistDao : public PlaylistDao {
  public:
    explicit SqlitePlaylistDao(std::shared_ptr<Database> database) : database_(std::move(database)) {}
    // Callers must look for -1 in the result, which marks an entry that was not inserted.
    std::vector<int64_t> add(const std::vector<PlaylistTrackEntity>& entries) override;
    void clear() override;
    std::vector<PlaylistTrackEntity> entries() override;
    int64_t lastPosition() override;
    platform::concurrent::Flow<std::vector<PlaylistTrackEntity>> observeEntries() override;
    void remove(int64_t entryId) override;
    int32_t removeTracksOf(const std::vector<std::string>& trackIds) override;
    void setPosition(int64_t entryId, int64_t position) override;
    std::vector<int64_t> append(const std::vector<std::string>& trackIds) override;
    void move(int64_t entryId, std::optional<int64_t> beforeEntryId) override;
    int32_t removeTracks(const std::vector<std::string>& trackIds) override;
    void replace(const std::vector<std::string>& trackIds) override;

  private:
    std::shared_ptr<Database> database_;
};

}  // namespace orv::core::database
