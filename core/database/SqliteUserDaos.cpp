/*
 * Turns favourite, play history and playlist calls into SQL on user.db. One-shot reads run inside
 * Database::read, changes inside Database::write, and the observers hand observedQuery a table
 * name together with a query that can run again. Small reader structs turn result rows into
 * entities. The playlist's append, move, removeTracks and replace open a write and run the
 * inherited body in it; the writes that body makes on the same thread join the open transaction,
 * so they take effect together or not at all.
 */
#include "core/database/SqliteUserDaos.hpp"

#include "core/database/ObservedQuery.hpp"
#include "core/database/detail/Statements.hpp"

namespace orv::core::database {

using namespace detail;
using platform::concurrent::Flow;
using SQLite::Statement;

namespace {

// Looks up column positions by name in the constructor and keeps them for the row calls, so SELECT
// * does not tie the readers to the column order of the table.
template <typename Entity>
struct IdTimeReader {
    int id, time;
    IdTimeReader(Statement& s, const char* idColumn, const char* timeColumn)
        : id(columnIndex(s, idColumn)), time(columnIndex(s, timeColumn)) {}
};

struct FavoriteGameReader : IdTimeReader<FavoriteGameEntity> {
    explicit FavoriteGameReader(Statement& s) : IdTimeReader(s, "gameId", "addedAtMs") {}
    // The values are passed by position, id first and time second, so the entity's field order
    // matters here.
    FavoriteGameEntity operator()(Statement& s) const { return {text(s, id), int64(s, time)}; }
};

struct FavoriteTrackReader : IdTimeReader<FavoriteTrackEntity> {
    explicit FavoriteTrackReader(Statement& s) : IdTimeReader(s, "trackId", "addedAtMs") {}
    FavoriteTrackEntity operator()(Statement& s) const { return {text(s, id), int64(s, time)}; }
};

struct PlaylistEntryReader {
    int entryId, trackId, position;
    explicit PlaylistEntryReader(Statement& s)
        : entryId(columnIndex(s, "entryId")),
          trackId(columnIndex(s, "trackId")),
          position(columnIndex(s, "position")) {}
    PlaylistTrackEntity operator()(Statement& s) const {
        return {int64(s, entryId), text(s, trackId), int64(s, position)};
    }
};

// Shared by entries and observeEntries so both list the same order. entryId settles equal
// positions: entries 7 and 3, both at position 2, come out as 3, 7.
constexpr const char* PLAYLIST_ENTRIES = "SELECT * FROM playlist_track ORDER BY position, entryId";

void runWithText(Database& database, const char* sql, const std::string& value) {
    database.write([&](Connection& connection) {
        Statement statement(connection, sql);
        statement.bind(1, value);
        statement.exec();
    });
}

// The statement must select the id as its first column. It is moved into the lambda because the
// query outlives this call.
Flow<std::vector<std::string>> observeIds(const std::shared_ptr<Database>& database, const char* table,
                                          std::string sql) {
    return observedQuery<std::vector<std::string>>(database, {table}, [sql = std::move(sql)](Connection& connection) {
        return selectAll<TextColumn0>(connection, sql, noBinding());
    });
}

// The primary key makes a second insert of the same id a conflict, which IGNORE skips: adding a
// game at 100 and again at 200 leaves 100. The same holds for a repeat within one list.
constexpr const char* ADD_GAME = "INSERT OR IGNORE INTO `favorite_game` (`gameId`,`addedAtMs`) VALUES (?,?)";
constexpr const char* ADD_TRACK = "INSERT OR IGNORE INTO `favorite_track` (`trackId`,`addedAtMs`) VALUES (?,?)";

void bindGame(Statement& s, const FavoriteGameEntity& game) {
    s.bind(1, game.gameId);
    s.bind(2, game.addedAtMs);
}
void bindTrack(Statement& s, const FavoriteTrackEntity& track) {
    s.bind(1, track.trackId);
    s.bind(2, track.addedAtMs);
}

}  // namespace

// Favorites.

void SqliteFavoritesDao::addGame(const FavoriteGameEntity& game) {
    insertRows(*database_, ADD_GAME, std::vector{game}, bindGame);
}
void SqliteFavoritesDao::addGames(const std::vector<FavoriteGameEntity>& games) {
    insertRows(*database_, ADD_GAME, games, bindGame);
}
void SqliteFavoritesDao::addTrack(const FavoriteTrackEntity& track) {
    insertRows(*database_, ADD_TRACK, std::vector{track}, bindTrack);
}
void SqliteFavoritesDao::addTracks(const std::vector<FavoriteTrackEntity>& tracks) {
    insertRows(*database_, ADD_TRACK, tracks, bindTrack);
}

int32_t SqliteFavoritesDao::gameCount() {
    auto count = database_->read([](Connection& connection) {
        // COUNT gives one row even for an empty table, so no favourites reads as 0.
        return selectFirst<Int64Column0>(connection, "SELECT COUNT(*) FROM favorite_game", noBinding());
    });
    return static_cast<int32_t>(count.value_or(0));
}

std::vector<FavoriteGameEntity> SqliteFavoritesDao::games() {
    return database_->read([](Connection& connection) {
        // The id makes the order definite when a batch shares one time: a at 5, b at 5 and c at 9
        // list as c, a, b. observeGameIds must keep the same order.
        return selectAll<FavoriteGameReader>(connection, "SELECT * FROM favorite_game ORDER BY addedAtMs DESC, gameId",
                                             noBinding());
    });
}

Flow<std::vector<std::string>> SqliteFavoritesDao::observeGameIds() {
    return observeIds(database_, "favorite_game", "SELECT gameId FROM favorite_game ORDER BY addedAtMs DESC, gameId");
}

Flow<std::vector<std::string>> SqliteFavoritesDao::observeTrackIds() {
    return observeIds(database_, "favorite_track",
                      "SELECT trackId FROM favorite_track ORDER BY addedAtMs DESC, trackId");
}

void SqliteFavoritesDao::removeGame(const std::string& gameId) {
    // An id that is not a favourite matches no row, which is not an error.
    runWithText(*database_, "DELETE FROM favorite_game WHERE gameId = ?", gameId);
}

void SqliteFavoritesDao::removeTrack(const std::string& trackId) {
    runWithText(*database_, "DELETE FROM favorite_track WHERE trackId = ?", trackId);
}

std::vector<FavoriteTrackEntity> SqliteFavoritesDao::tracks() {
    return database_->read([](Connection& connection) {
        return selectAll<FavoriteTrackReader>(
            connection, "SELECT * FROM favorite_track ORDER BY addedAtMs DESC, trackId", noBinding());
    });
}

// Play history.

Flow<std::vector<std::string>> SqlitePlayHistoryDao::observeRecent(int32_t limit) {
    // limit is captured by value because the query runs after this call has returned. SQLite reads
    // a negative LIMIT as no limit.
    return observedQuery<std::vector<std::string>>(database_, {"played_track"}, [limit](Connection& connection) {
        return selectAll<TextColumn0>(connection,
                                      "SELECT trackId FROM played_track ORDER BY playedAtMs DESC, trackId LIMIT ?",
                                      [limit](Statement& s) { s.bind(1, static_cast<int64_t>(limit)); });
    });
}

void SqlitePlayHistoryDao::put(const PlayedTrackEntity& played) {
    database_->write([&](Connection& connection) {
        // Tries the insert first and turns to the update only when the track already has a row;
        // other errors go on to the caller. A key collision undoes just the failed statement, so
        // the update still runs in the same write. The given time then replaces the stored one.
        try {
            Statement insert(connection, "INSERT INTO `played_track` (`trackId`,`playedAtMs`) VALUES (?,?)");
            insert.bind(1, played.trackId);
            insert.bind(2, played.playedAtMs);
            insert.exec();
        } catch (const SQLite::Exception& error) {
            if (!isKeyCollision(error))
                throw;
            Statement update(connection,
                             "UPDATE `played_track` SET `trackId` = ?,`playedAtMs` = ? WHERE `trackId` = ?");
            update.bind(1, played.trackId);
            update.bind(2, played.playedAtMs);
            update.bind(3, played.trackId);
            update.exec();
        }
    });
}

void SqlitePlayHistoryDao::trim(int32_t keep) {
    database_->write([&](Connection& connection) {
        // With keep 2 and a at 10, b at 10, c at 5, the subquery yields a and b, and c is deleted.
        // A keep of 0 empties the table, and a negative one deletes nothing, because LIMIT then
        // has no bound.
        Statement statement(
            connection,
            "\n        DELETE FROM played_track WHERE trackId NOT IN (\n            SELECT trackId FROM "
            "played_track ORDER BY playedAtMs DESC, trackId LIMIT ?\n        )\n        ");
        statement.bind(1, static_cast<int64_t>(keep));
        statement.exec();
    });
}

// Playlist.

std::vector<int64_t> SqlitePlaylistDao::add(const std::vector<PlaylistTrackEntity>& entries) {
    return database_->write([&](Connection& connection) {
        std::vector<int64_t> ids;
        ids.reserve(entries.size());
        // An entryId of 0 becomes NULL, for which SQLite assigns a new id; another value is stored
        // as given.
        Statement statement(
            connection,
            "INSERT OR IGNORE INTO `playlist_track` (`entryId`,`trackId`,`position`) VALUES (nullif(?, 0),?,?)");
        for (auto& entry : entries) {
            statement.bind(1, entry.entryId);
            statement.bind(2, entry.trackId);
            statement.bind(3, entry.position);
            int changed = statement.exec();
            // The result has one slot per entry, in order. An ignored insert leaves the
            // connection's last row id at an older insert, so the change count must be checked
            // first: adding a present track and then a new one gives -1 and the new id.
            ids.push_back(changed > 0 ? connection.getLastInsertRowid() : -1);
            // SQLite refuses new bindings on a statement that has been stepped until it is reset.
            statement.reset();
        }
        return ids;
    });
}

void SqlitePlaylistDao::clear() {
    database_->write([](Connection& connection) { connection.exec("DELETE FROM playlist_track"); });
}

std::vector<PlaylistTrackEntity> SqlitePlaylistDao::entries() {
    return database_->read([](Connection& connection) {
        return selectAll<PlaylistEntryReader>(connection, PLAYLIST_ENTRIES, noBinding());
    });
}

int64_t SqlitePlaylistDao::lastPosition() {
    auto position = database_->read([](Connection& connection) {
        // MAX over no rows is NULL, so an empty playlist gives 0.
        return selectFirst<Int64Column0>(connection, "SELECT IFNULL(MAX(position), 0) FROM playlist_track",
                                         noBinding());
    });
    return position.value_or(0);
}

Flow<std::vector<PlaylistTrackEntity>> SqlitePlaylistDao::observeEntries() {
    return observedQuery<std::vector<PlaylistTrackEntity>>(database_, {"playlist_track"}, [](Connection& connection) {
        return selectAll<PlaylistEntryReader>(connection, PLAYLIST_ENTRIES, noBinding());
    });
}

void SqlitePlaylistDao::remove(int64_t entryId) {
    database_->write([&](Connection& connection) {
        Statement statement(connection, "DELETE FROM playlist_track WHERE entryId = ?");
        statement.bind(1, entryId);
        statement.exec();
    });
}

// Returns the number of rows deleted, not of ids given. Track ids are unique in the table, so a, a
// and x with only a present gives 1.
int32_t SqlitePlaylistDao::removeTracksOf(const std::vector<std::string>& trackIds) {
    std::string sql = idListStatement("DELETE FROM playlist_track WHERE trackId IN (", trackIds.size(), ")");
    return database_->write([&](Connection& connection) {
        Statement statement(connection, sql);
        bindIds(statement, trackIds);
        return static_cast<int32_t>(statement.exec());
    });
}

void SqlitePlaylistDao::setPosition(int64_t entryId, int64_t position) {
    database_->write([&](Connection& connection) {
        // The index on position is not unique, so entries may share a position while others are
        // still being moved.
        Statement statement(connection, "UPDATE playlist_track SET position = ? WHERE entryId = ?");
        statement.bind(1, position);
        statement.bind(2, entryId);
        statement.exec();
    });
}

std::vector<int64_t> SqlitePlaylistDao::append(const std::vector<std::string>& trackIds) {
    // The qualified name calls the inherited body directly; a plain append would come back to this
    // override without end.
    return database_->write([&](Connection&) { return PlaylistDao::append(trackIds); });
}

void SqlitePlaylistDao::move(int64_t entryId, std::optional<int64_t> beforeEntryId) {
    database_->write([&](Connection&) { PlaylistDao::move(entryId, beforeEntryId); });
}

int32_t SqlitePlaylistDao::removeTracks(const std::vector<std::string>& trackIds) {
    return database_->write([&](Connection&) { return PlaylistDao::removeTracks(trackIds); });
}

void SqlitePlaylistDao::replace(const std::vector<std::string>& trackIds) {
    // If a step throws, the rollback brings back the old playlist.
    database_->write([&](Connection&) { PlaylistDao::replace(trackIds); });
}

}  // namespace orv::core::database
