#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>

#include "core/database/Database.hpp"
#include "core/database/UserDaos.hpp"

namespace orv::core::database {

// user.db could not be brought to the current schema version (a newer file, or a downgrade). The file is left
// untouched.
class MigrationError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// user.db: the user's favorites, play history and playlist, schema version 5. Building touches nothing; the first
// operation opens the file: a new file is created, versions 1 to 4 are migrated step by step in one exclusive
// transaction (then checked against the schema), and the identity row is checked at every open. It is never
// rebuilt destructively: every failure fails the open and leaves the file as it was. Run the safety copy
// (UserDatabaseSafetyCopy) before the first operation. Thread affinity: any thread; one per process.
class UserDatabase {
  public:
    static constexpr int SCHEMA_VERSION = 5;  // frozen

    UserDatabase(std::filesystem::path path, platform::concurrent::DispatcherPtr io);

    FavoritesDao& favoritesDao() { return *favorites_; }
    PlayHistoryDao& playHistoryDao() { return *history_; }
    PlaylistDao& playlistDao() { return *playlist_; }
    const std::shared_ptr<Database>& database() const { return database_; }

  private:
    std::shared_ptr<Database> database_;
    std::unique_ptr<FavoritesDao> favorites_;
    std::unique_ptr<PlayHistoryDao> history_;
    std::unique_ptr<PlaylistDao> playlist_;
};

// The user database at `path`, running its work on `io` (the process's IO pool by default).
std::shared_ptr<UserDatabase> createUserDatabase(const std::filesystem::path& path,
                                                 platform::concurrent::DispatcherPtr io = nullptr);

}  // namespace orv::core::database
