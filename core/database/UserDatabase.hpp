#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/database/Database.hpp"
#include "core/database/UserDaos.hpp"
#include "core/database/UserDatabaseMend.hpp"
#include "platform/files/FileSystem.hpp"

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
// rebuilt destructively: every failure fails the open and leaves the file as it was, except damage (at open, by
// SQLite's quick check, or at any later read or write): that file is copied aside and what still reads of it is
// carried into a new file in its place (UserDatabaseMend). Run the safety copy (UserDatabaseSafetyCopy) before the
// first operation. Thread affinity: any thread; one per process.
class UserDatabase {
  public:
    static constexpr int SCHEMA_VERSION = 5;  // frozen

    // `files` copies a damaged file aside (the local file system when null); `onMended` takes the line each mend
    // writes to the log (the process log's warnings when empty).
    UserDatabase(std::filesystem::path path, platform::concurrent::DispatcherPtr io,
                 std::shared_ptr<platform::files::FileSystem> files = nullptr,
                 std::function<void(const std::string&)> onMended = {});

    FavoritesDao& favoritesDao() { return *favorites_; }
    PlayHistoryDao& playHistoryDao() { return *history_; }
    PlaylistDao& playlistDao() { return *playlist_; }
    const std::shared_ptr<Database>& database() const { return database_; }
    // The mends of a damaged file in this run: the current value at once, then every change.
    platform::concurrent::StateFlow<UserDatabaseMends> mends() const;

  private:
    std::shared_ptr<platform::concurrent::MutableStateFlow<UserDatabaseMends>> mends_;
    std::shared_ptr<Database> database_;
    std::unique_ptr<FavoritesDao> favorites_;
    std::unique_ptr<PlayHistoryDao> history_;
    std::unique_ptr<PlaylistDao> playlist_;
};

// The user database at `path`, running its work on `io` (the process's IO pool by default).
std::shared_ptr<UserDatabase> createUserDatabase(const std::filesystem::path& path,
                                                 platform::concurrent::DispatcherPtr io = nullptr,
                                                 std::shared_ptr<platform::files::FileSystem> files = nullptr,
                                                 std::function<void(const std::string&)> onMended = {});

}  // namespace orv::core::database
