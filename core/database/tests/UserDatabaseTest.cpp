/*
 * Opens a user database file in each state it can be found in and checks the outcome: a new file
 * gets the version 5 schema, versions 1 to 4 are migrated with their rows, and a newer version, a
 * wrong schema or a foreign identity makes the open throw. The tests put a file at the fixture's
 * path, open it through createUserDatabase, then look at it through the DAOs or a raw connection.
 * Hand-made files are written inside their own block, so that connection is closed before the
 * bytes are read or the database is opened.
 */
#include "core/database/UserDatabase.hpp"

#include <gtest/gtest.h>

#include <SQLiteCpp/Statement.h>

#include <fstream>
#include <iterator>

#include "core/database/SchemaDescription.hpp"
#include "core/database/tests/UserFixtures.hpp"
#include "testing/TempDir.hpp"

namespace orv::core::database {
namespace {

// Binary mode keeps the bytes exact for before-and-after comparison. A file that cannot be opened
// gives an empty string, not an error.
std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class UserDatabaseTest : public ::testing::Test {
  protected:
    orv::testing::TempDir dir;
    // Built from dir, so it must stay declared after it: members are initialised in declaration
    // order.
    std::filesystem::path path = dir / "user.db";

    std::shared_ptr<UserDatabase> openUser() {
        auto user = createUserDatabase(path);
        // Opens at once, so a failing migration or validation throws here and not at the first DAO
        // call.
        user->database()->open();
        return user;
    }
};

TEST_F(UserDatabaseTest, aNewFileHoldsTheVersionFiveSchema) {
    auto user = openUser();
    user->database()->read([](Connection& c) {
        EXPECT_EQ(userVersion(c), 5);
        for (const char* table : {"favorite_game", "favorite_track", "played_track", "playlist_track"}) {
            EXPECT_TRUE(hasTable(c, table)) << table;
        }
        EXPECT_EQ(
            c.execAndGet("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'index_playlist%'")
                .getInt(),
            2);
        // A missing identity becomes an empty string, so it fails on size 0 against 32.
        EXPECT_EQ(readIdentity(c).value_or("").size(), 32u);
    });
    EXPECT_EQ(user->favoritesDao().gameCount(), 0);
}

TEST_F(UserDatabaseTest, everyOlderVersionMigratesKeepingTheUsersRows) {
    for (int version = 1; version <= 4; ++version) {
        SCOPED_TRACE(version);
        // Each version must start without the file the previous round migrated. That round's
        // database has already gone out of scope.
        std::filesystem::remove(path);
        testing::writeOldUserDatabase(path, version, "INSERT INTO playlist_track VALUES (2, 'a'), (5, 'b'), (7, 'c')");
        auto user = openUser();
        // Games come back latest first: g2 added at 20 precedes g1 added at 10.
        EXPECT_EQ(user->favoritesDao().games(), (std::vector<FavoriteGameEntity>{{"g2", 20}, {"g1", 10}}));
        EXPECT_EQ(user->favoritesDao().tracks(), (std::vector<FavoriteTrackEntity>{{"t1", 30}}));
        std::vector<PlaylistTrackEntity> expected;
        // Playlist rows are expected from version 3 on, each taking its entry id as position, so
        // (5, 'b') becomes {5, "b", 5}. For versions 1 and 2 the list stays empty.
        if (version >= 3)
            expected = {{2, "a", 2}, {5, "b", 5}, {7, "c", 7}};
        EXPECT_EQ(user->playlistDao().entries(), expected);
        int64_t history = user->database()->read(
            [](Connection& c) { return c.execAndGet("SELECT COUNT(*) FROM played_track").getInt64(); });
        EXPECT_EQ(history, version >= 2 ? 1 : 0);
        user->database()->read([](Connection& c) { EXPECT_EQ(userVersion(c), 5); });
    }
}

TEST_F(UserDatabaseTest, aVersionThreePlaylistCollapsesDuplicatesOntoTheEarliestEntry) {
    testing::writeOldUserDatabase(path, 3,
                                  "INSERT INTO playlist_track VALUES (4, 'x'), (9, 'x'), (12, 'x'), (13, 'y')");
    auto user = openUser();
    // Of x at 4, 9 and 12 only entry 4 remains. y keeps position 13, so positions may have gaps
    // after the migration.
    EXPECT_EQ(user->playlistDao().entries(), (std::vector<PlaylistTrackEntity>{{4, "x", 4}, {13, "y", 13}}));
}

TEST_F(UserDatabaseTest, aNewerFileFailsAndIsLeftUntouched) {
    {
        SQLite::Database db(path.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec(
            "CREATE TABLE favorite_game (gameId TEXT NOT NULL PRIMARY KEY, addedAtMs INTEGER NOT NULL, extra TEXT)");
        db.exec("INSERT INTO favorite_game VALUES ('g', 1, 'x')");
        db.exec("PRAGMA user_version = 6");
    }
    std::string before = fileBytes(path);
    auto user = createUserDatabase(path);
    try {
        // The first DAO call triggers the open; createUserDatabase alone stands outside the try
        // and must not throw.
        user->favoritesDao().gameCount();
        FAIL() << "the open should fail";
    } catch (const MigrationError& error) {
        EXPECT_STREQ(error.what(), "user.db has schema version 6, and no migration leads from it to version 5");
    }
    // A failed open is not remembered as done: the next call throws again.
    EXPECT_THROW(user->favoritesDao().games(), MigrationError);
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_FALSE(std::filesystem::exists(path.string() + "-wal"));
}

TEST_F(UserDatabaseTest, aCurrentFileWithoutIdentityIsValidatedAndNothingIsWritten) {
    {
        SQLite::Database db(path.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec(
            "CREATE TABLE `favorite_game` (`gameId` TEXT NOT NULL, `addedAtMs` INTEGER NOT NULL, PRIMARY "
            "KEY(`gameId`))");
        db.exec(
            "CREATE TABLE `favorite_track` (`trackId` TEXT NOT NULL, `addedAtMs` INTEGER NOT NULL, PRIMARY "
            "KEY(`trackId`))");
        db.exec(
            "CREATE TABLE `played_track` (`trackId` TEXT NOT NULL, `playedAtMs` INTEGER NOT NULL, PRIMARY "
            "KEY(`trackId`))");
        db.exec(
            "CREATE TABLE `playlist_track` (`entryId` INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, `trackId` TEXT NOT "
            "NULL, "
            "`position` INTEGER NOT NULL DEFAULT 0)");
        // The index on position is left out on purpose, which is the mismatch the message must
        // name. Since the version is already 5, no migration runs that could add it.
        db.exec("CREATE UNIQUE INDEX `index_playlist_track_trackId` ON `playlist_track` (`trackId`)");
        db.exec("PRAGMA user_version = 5");
    }
    std::string before = fileBytes(path);
    try {
        openUser();
        FAIL() << "the open should fail";
    } catch (const InvalidSchemaError& error) {
        std::string message = error.what();
        EXPECT_TRUE(message.starts_with(
            "playlist_track(com.morvane.orveltide.core.database.PlaylistTrackEntity).\n Expected:\n"))
            << message;
        EXPECT_NE(message.find("index_playlist_track_position"), std::string::npos);
        EXPECT_NE(message.find("\n Found:\n"), std::string::npos);
    }
    EXPECT_EQ(fileBytes(path), before);
}

TEST_F(UserDatabaseTest, anotherIdentityFailsTheOpen) {
    {
        // The block releases the first database before the reopening. The replacement identity
        // also has 32 characters, so it differs in value, not in length.
        auto user = openUser();
        user->database()->write([](Connection& c) { writeIdentity(c, "ffffffffffffffffffffffffffffffff"); });
    }
    EXPECT_THROW(openUser(), IdentityMismatchError);
}

}  // namespace
}  // namespace orv::core::database
