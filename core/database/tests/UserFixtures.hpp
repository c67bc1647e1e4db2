#pragma once

#include <SQLiteCpp/Database.h>

#include <filesystem>
#include <string>

namespace orv::core::database::testing {

// Writes a user.db as an older release left it: the tables of `version` (1 to 4), with favorites in both tables,
// a play-history row from version 2 on, and from version 3 on the playlist rows `playlistSql` inserts.
inline void writeOldUserDatabase(const std::filesystem::path& path, int version, const std::string& playlistSql = "") {
    SQLite::Database db(path.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec(
        "CREATE TABLE `favorite_game` (`gameId` TEXT NOT NULL, `addedAtMs` INTEGER NOT NULL, PRIMARY KEY(`gameId`))");
    db.exec(
        "CREATE TABLE `favorite_track` (`trackId` TEXT NOT NULL, `addedAtMs` INTEGER NOT NULL, PRIMARY "
        "KEY(`trackId`))");
    db.exec("INSERT INTO favorite_game VALUES ('g1', 10), ('g2', 20)");
    db.exec("INSERT INTO favorite_track VALUES ('t1', 30)");
    if (version >= 2) {
        db.exec(
            "CREATE TABLE `played_track` (`trackId` TEXT NOT NULL, `playedAtMs` INTEGER NOT NULL, PRIMARY "
            "KEY(`trackId`))");
        db.exec("INSERT INTO played_track VALUES ('t9', 99)");
    }
    if (version >= 3) {
        db.exec(
            "CREATE TABLE `playlist_track` (`entryId` INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, `trackId` TEXT NOT "
            "NULL)");
        if (!playlistSql.empty())
            db.exec(playlistSql);
    }
    if (version >= 4) {
        db.exec("CREATE UNIQUE INDEX `index_playlist_track_trackId` ON `playlist_track` (`trackId`)");
    }
    db.exec("PRAGMA user_version = " + std::to_string(version));
}

}  // namespace orv::core::database::testing
