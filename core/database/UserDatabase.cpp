// Design note. The first operation runs openUserFile on the writer connection, by the file's user version:
//   5      -> identity row current or legacy: open; other identity: IdentityMismatchError; no identity table:
//             schema check (InvalidSchemaError), then the identity row is written
//   0      -> creation statements, identity row, version 5
//   1..4   -> the migrations up to 5, schema check, identity row, version 5
//   other  -> MigrationError
// Creation and migration run in one exclusive transaction; any failure rolls it back, so the file keeps its old
// version and rows. The file is switched to WAL only after all checks passed, so a refused file stays untouched.
// Before anything else, an existing file is read for its version and passes SQLite's quick check: a damaged one
// (or damage a later read or write finds) is mended (UserDatabaseMend: copied aside, what reads carried into a new
// file put in its place), the mend published in mends(), and the new file opened.
#include "core/database/UserDatabase.hpp"

#include <sqlite3.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/database/SchemaDescription.hpp"
#include "core/database/SqliteUserDaos.hpp"
#include "core/database/UserDatabaseMend.hpp"
#include "platform/concurrent/ThreadPool.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "platform/log/ProcessLog.hpp"

namespace orv::core::database {

namespace {

using Mender = std::function<void(const std::filesystem::path&)>;

constexpr const char* IDENTITY_HASH = "d41f6c2a9b8e7d3c5a1f0e9b8c7d6a5f";         // frozen
constexpr const char* LEGACY_IDENTITY_HASH = "93b0e5c7a2d4f6b8c1e3a5d7f9b2c4e6";  // frozen

const std::vector<std::string>& creationStatements() {
    static const std::vector<std::string> statements = {
        "CREATE TABLE IF NOT EXISTS `favorite_game` (`gameId` TEXT NOT NULL, `addedAtMs` INTEGER NOT NULL, PRIMARY "
        "KEY(`gameId`))",
        "CREATE TABLE IF NOT EXISTS `favorite_track` (`trackId` TEXT NOT NULL, `addedAtMs` INTEGER NOT NULL, PRIMARY "
        "KEY(`trackId`))",
        "CREATE TABLE IF NOT EXISTS `played_track` (`trackId` TEXT NOT NULL, `playedAtMs` INTEGER NOT NULL, PRIMARY "
        "KEY(`trackId`))",
        "CREATE TABLE IF NOT EXISTS `playlist_track` (`entryId` INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, `trackId` "
        "TEXT NOT NULL, `position` INTEGER NOT NULL DEFAULT 0)",
        "CREATE UNIQUE INDEX IF NOT EXISTS `index_playlist_track_trackId` ON `playlist_track` (`trackId`)",
        "CREATE INDEX IF NOT EXISTS `index_playlist_track_position` ON `playlist_track` (`position`)",
    };
    return statements;
}

const std::vector<TableExpectation>& expectedTables() {
    static const std::vector<TableExpectation> tables = {
        {"favorite_game", "com.morvane.orveltide.core.database.FavoriteGameEntity"},
        {"favorite_track", "com.morvane.orveltide.core.database.FavoriteTrackEntity"},
        {"played_track", "com.morvane.orveltide.core.database.PlayedTrackEntity"},
        {"playlist_track", "com.morvane.orveltide.core.database.PlaylistTrackEntity"},
    };
    return tables;
}

// One step of the schema's history (frozen: files in the field were written by these).
struct Migration {
    int from;
    int to;
    std::vector<const char*> statements;
};

const std::vector<Migration>& migrations() {
    static const std::vector<Migration> steps = {
        {1,
         2,
         {"CREATE TABLE IF NOT EXISTS `played_track` (`trackId` TEXT NOT NULL, `playedAtMs` INTEGER NOT NULL, PRIMARY "
          "KEY(`trackId`))"}},
        {2,
         3,
         {"CREATE TABLE IF NOT EXISTS `playlist_track` (`entryId` INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, "
          "`trackId` TEXT NOT NULL)"}},
        // PlaylistTracksOnce: a track stands in the playlist at most once; duplicates collapse onto the earliest.
        {3,
         4,
         {"DELETE FROM `playlist_track` WHERE `entryId` NOT IN (SELECT MIN(`entryId`) FROM `playlist_track` GROUP BY "
          "`trackId`)",
          "CREATE UNIQUE INDEX IF NOT EXISTS `index_playlist_track_trackId` ON `playlist_track` (`trackId`)"}},
        // PlaylistOrder: positions start equal to the entry ids, so old playlists keep their order.
        {4,
         5,
         {"ALTER TABLE `playlist_track` ADD COLUMN `position` INTEGER NOT NULL DEFAULT 0",
          "UPDATE `playlist_track` SET `position` = `entryId`",
          "CREATE INDEX IF NOT EXISTS `index_playlist_track_position` ON `playlist_track` (`position`)"}},
    };
    return steps;
}

void checkOrFail(Connection& connection) {
    if (auto message = checkSchema(connection, creationStatements(), expectedTables()))
        throw InvalidSchemaError(*message);
}

template <typename F>
void inExclusiveTransaction(Connection& connection, F body) {
    connection.exec("BEGIN EXCLUSIVE");
    try {
        body();
        connection.exec("COMMIT");
    } catch (...) {
        rollbackIfOpen(connection);
        throw;
    }
}

void createCurrent(Connection& connection) {
    for (auto& statement : creationStatements())
        connection.exec(statement);
    writeIdentity(connection, IDENTITY_HASH);
    connection.exec("PRAGMA user_version = " + std::to_string(UserDatabase::SCHEMA_VERSION));
}

// The file's version; none when the file is damaged (it is then mended before anything is written to it).
std::optional<int> versionOfSoundFile(Connection& connection) {
    try {
        const int version = userVersion(connection);
        if (version != 0 && failsQuickCheck(connection))
            return std::nullopt;
        return version;
    } catch (const SQLite::Exception& error) {
        if (isDamagedFileError(error))
            return std::nullopt;
        throw;
    }
}

std::unique_ptr<Connection> openUserFile(const std::filesystem::path& path, const Mender& mend) {
    auto connection = openConnection(path);
    std::optional<int> sound = versionOfSoundFile(*connection);
    if (!sound) {
        // Mended while this connection still holds the damaged file, so closing it writes nothing into the copy.
        mend(path);
        connection.reset();
        connection = openConnection(path);
        sound = versionOfSoundFile(*connection);
        if (!sound)
            throw SQLite::Exception("user.db is still damaged after its mend", SQLITE_CORRUPT);
    }
    int version = *sound;
    constexpr int current = UserDatabase::SCHEMA_VERSION;
    if (version < 0 || version > current) {
        throw MigrationError("user.db has schema version " + std::to_string(version) +
                             ", and no migration leads from it to version " + std::to_string(current));
    }
    if (version != current) {
        inExclusiveTransaction(*connection, [&] {
            if (version == 0) {
                for (auto& statement : creationStatements())
                    connection->exec(statement);
            } else {
                for (auto& step : migrations()) {
                    if (step.from < version)
                        continue;
                    for (const char* statement : step.statements)
                        connection->exec(statement);
                }
                checkOrFail(*connection);
            }
            writeIdentity(*connection, IDENTITY_HASH);
            connection->exec("PRAGMA user_version = " + std::to_string(current));
        });
    } else {
        auto identity = readIdentity(*connection);
        if (!identity) {
            checkOrFail(*connection);
            inExclusiveTransaction(*connection, [&] { writeIdentity(*connection, IDENTITY_HASH); });
        } else if (*identity != IDENTITY_HASH && *identity != LEGACY_IDENTITY_HASH) {
            throw IdentityMismatchError("user.db carries another schema identity: expected " +
                                        std::string(IDENTITY_HASH) + ", found " + *identity);
        }
    }
    enableWal(*connection);
    return connection;
}

}  // namespace

UserDatabase::UserDatabase(std::filesystem::path path, platform::concurrent::DispatcherPtr io,
                           std::shared_ptr<platform::files::FileSystem> files,
                           std::function<void(const std::string&)> onMended)
    : mends_(std::make_shared<platform::concurrent::MutableStateFlow<UserDatabaseMends>>(UserDatabaseMends{})) {
    if (!files)
        files = std::make_shared<platform::files::PosixFileSystem>();
    if (!onMended)
        onMended = [](const std::string& line) { platform::log::processLog().warn(line); };
    Mender mend = [files, mends = mends_, onMended](const std::filesystem::path& at) {
        UserDatabaseMend done = mendUserDatabase(*files, at, createCurrent);
        onMended(describeMend(done));
        mends->update([&](UserDatabaseMends before) {
            before.count += 1;
            before.last = done;
            return before;
        });
    };
    database_ = std::make_shared<Database>(DatabaseOptions{
        .path = std::move(path),
        .open = [mend](const std::filesystem::path& at) { return openUserFile(at, mend); },
        .io = io ? std::move(io) : platform::concurrent::Dispatchers::io(),
        .setAside = [mend](const std::filesystem::path& at, const SQLite::Exception&) { mend(at); },
    });
    favorites_ = std::make_unique<SqliteFavoritesDao>(database_);
    history_ = std::make_unique<SqlitePlayHistoryDao>(database_);
    playlist_ = std::make_unique<SqlitePlaylistDao>(database_);
}

platform::concurrent::StateFlow<UserDatabaseMends> UserDatabase::mends() const {
    return mends_->asStateFlow();
}

std::shared_ptr<UserDatabase> createUserDatabase(const std::filesystem::path& path,
                                                 platform::concurrent::DispatcherPtr io,
                                                 std::shared_ptr<platform::files::FileSystem> files,
                                                 std::function<void(const std::string&)> onMended) {
    return std::make_shared<UserDatabase>(path, std::move(io), std::move(files), std::move(onMended));
}

}  // namespace orv::core::database
