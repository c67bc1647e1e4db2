#include "core/database/UserDatabaseSafetyCopy.hpp"

#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>

#include <fstream>

#include "core/database/UserDatabase.hpp"
#include "core/database/tests/UserFixtures.hpp"
#include "platform/files/FaultyFileSystem.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "testing/DamagedFiles.hpp"
#include "testing/TempDir.hpp"

namespace orv::core::database {
namespace {

using Outcome = UserDatabaseSafetyCopy::Outcome;
using platform::files::FaultyFileSystem;
using platform::files::FileOperation;
using platform::files::PosixFileSystem;

class SafetyCopyTest : public ::testing::Test {
  protected:
    orv::testing::TempDir dir;
    std::shared_ptr<FaultyFileSystem> files = std::make_shared<FaultyFileSystem>(std::make_shared<PosixFileSystem>());
    std::vector<std::string> failures;

    UserDatabaseSafetyCopy copyOf(const std::filesystem::path& path) {
        return UserDatabaseSafetyCopy(files, path, 5, [this](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                failures.push_back(e.what());
            }
        });
    }
};

TEST_F(SafetyCopyTest, noCopyIsNeededForMissingNewCurrentOrNewerFiles) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
    };
    auto withVersion = [](int version) {
        return [version](const std::filesystem::path& path) {
            SQLite::Database db(path.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            db.exec("CREATE TABLE t (x)");
            db.exec("PRAGMA user_version = " + std::to_string(version));
        };
    };
    std::vector<Case> cases = {
        {"no file", [](const std::filesystem::path&) {}},
        {"a folder", [](const std::filesystem::path& path) { std::filesystem::create_directory(path); }},
        {"version 0", withVersion(0)},
        {"version 5", withVersion(5)},
        {"version 6", withVersion(6)},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto path = dir / (std::string(c.name) + "-user.db");
        c.make(path);
        auto copy = copyOf(path);
        EXPECT_EQ(copy.keep(), Outcome::NOT_NEEDED);
        EXPECT_FALSE(std::filesystem::exists(copy.copyPath()));
    }
    EXPECT_TRUE(failures.empty());
}

TEST_F(SafetyCopyTest, anOlderFileIsCopiedWholeEvenUnderAPathWithAQuote) {
    for (const char* name : {"user.db", "it's user.db"}) {
        SCOPED_TRACE(name);
        auto path = dir / name;
        testing::writeOldUserDatabase(path, 3, "INSERT INTO playlist_track VALUES (1, 'a')");
        auto copy = copyOf(path);
        EXPECT_EQ(copy.copyPath(), std::filesystem::path(path.string() + ".before-migration"));
        EXPECT_EQ(copy.keep(), Outcome::KEPT);
        EXPECT_FALSE(std::filesystem::exists(copy.copyPath().string() + ".tmp"));
        SQLite::Database kept(copy.copyPath().string(), SQLite::OPEN_READONLY);
        EXPECT_EQ(kept.execAndGet("PRAGMA user_version").getInt(), 3);
        EXPECT_EQ(kept.execAndGet("SELECT COUNT(*) FROM favorite_game").getInt(), 2);
        EXPECT_EQ(kept.execAndGet("SELECT trackId FROM playlist_track").getString(), "a");
    }
}

TEST_F(SafetyCopyTest, anOlderCopyIsReplaced) {
    auto path = dir / "user.db";
    testing::writeOldUserDatabase(path, 2);
    auto copy = copyOf(path);
    ASSERT_EQ(copy.keep(), Outcome::KEPT);
    {
        SQLite::Database db(path.string(), SQLite::OPEN_READWRITE);
        db.exec("INSERT INTO favorite_game VALUES ('g3', 40)");
    }
    // The first move fails: the old copy is deleted and the second move puts the new one in its place.
    files->failNth(FileOperation::RENAME, 1);
    EXPECT_EQ(copy.keep(), Outcome::KEPT);
    SQLite::Database kept(copy.copyPath().string(), SQLite::OPEN_READONLY);
    EXPECT_EQ(kept.execAndGet("SELECT COUNT(*) FROM favorite_game").getInt(), 3);
}

TEST_F(SafetyCopyTest, failuresAreReportedAndLeaveTheDatabaseAlone) {
    auto path = dir / "user.db";
    testing::writeOldUserDatabase(path, 1);
    auto copy = copyOf(path);
    files->failNth(FileOperation::RENAME, 1);
    // Two failing moves in a row: the inner fake fails the first rename, the outer one the second.
    auto twice = std::make_shared<FaultyFileSystem>(files);
    twice->failNth(FileOperation::RENAME, 2);
    UserDatabaseSafetyCopy failing(twice, path, 5, [this](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            failures.push_back(e.what());
        }
    });
    EXPECT_EQ(failing.keep(), Outcome::FAILED);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("The copy could not be put in its place at " + copy.copyPath().string()),
              std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(copy.copyPath().string() + ".tmp"));
    // The next pass deletes the leftover and succeeds.
    EXPECT_EQ(copy.keep(), Outcome::KEPT);
    EXPECT_FALSE(std::filesystem::exists(copy.copyPath().string() + ".tmp"));

    // An older file that does not vacuum: a migration is due and no copy could be kept.
    auto damaged = dir / "damaged.db";
    testing::writeOldUserDatabase(damaged, 3);
    orv::testing::damage(damaged, orv::testing::Damage::PAGES_OVERWRITTEN, 2, 2);
    EXPECT_EQ(copyOf(damaged).keep(), Outcome::FAILED);
    EXPECT_EQ(failures.size(), 2u);
}

// A file whose header does not read can be neither migrated nor copied: no copy is due, and none is said to fail.
TEST_F(SafetyCopyTest, aFileWithoutAHeaderNeedsNoCopy) {
    auto path = dir / "user.db";
    {
        std::ofstream out(path, std::ios::binary);
        out << std::string(4096, 'z');
    }
    EXPECT_EQ(copyOf(path).keep(), Outcome::NOT_NEEDED);
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(orv::testing::fileBytesOf(path), std::string(4096, 'z'));
}

// `from`'s file and log as they stand while a connection that never checkpoints has written `sql` into the log,
// copied to `to` (and its "-wal").
void withRowsInTheLog(const std::filesystem::path& from, const std::filesystem::path& to, const std::string& sql) {
    SQLite::Database writer(from.string(), SQLite::OPEN_READWRITE);
    writer.exec("PRAGMA journal_mode = WAL");
    writer.exec("PRAGMA wal_autocheckpoint = 0");
    writer.exec(sql);
    std::filesystem::copy_file(from, to);
    std::filesystem::copy_file(from.string() + "-wal", to.string() + "-wal");
}

// The safety copy only reads user.db: an older file's copy holds what its log holds, and a damaged current file
// and its log stay byte for byte as they were, so that its mend copies them aside as they were on disk; neither
// leaves shared memory or an empty log beside a file or a copy.
TEST_F(SafetyCopyTest, theDatabaseAndItsLogAreOnlyRead) {
    auto source = dir / "source.db";
    auto path = dir / "user.db";
    auto untouched = [&](const std::string& file, const std::string& log) {
        EXPECT_EQ(orv::testing::fileBytesOf(path), file);
        EXPECT_EQ(orv::testing::fileBytesOf(path.string() + "-wal"), log);
        EXPECT_FALSE(std::filesystem::exists(path.string() + "-shm"));
    };
    {
        SCOPED_TRACE("an older file");
        testing::writeOldUserDatabase(source, 3);
        withRowsInTheLog(source, path, "INSERT INTO favorite_game VALUES ('in the log', 50)");
        const std::string file = orv::testing::fileBytesOf(path);
        const std::string log = orv::testing::fileBytesOf(path.string() + "-wal");
        auto copy = copyOf(path);
        EXPECT_EQ(copy.keep(), Outcome::KEPT);
        untouched(file, log);
        for (const char* beside : {"-wal", "-shm"})
            EXPECT_FALSE(std::filesystem::exists(copy.copyPath().string() + beside)) << beside;
        SQLite::Database kept(copy.copyPath().string(), SQLite::OPEN_READONLY);
        EXPECT_EQ(kept.execAndGet("SELECT addedAtMs FROM favorite_game WHERE gameId = 'in the log'").getInt(), 50);
        EXPECT_EQ(kept.execAndGet("PRAGMA user_version").getInt(), 3);
    }
    for (const char* suffix : {"", "-wal", "-shm", ".before-migration"})
        std::filesystem::remove(path.string() + suffix);
    {
        SCOPED_TRACE("a damaged current file");
        auto source5 = dir / "source5.db";
        createUserDatabase(source5)->favoritesDao().addTracks({{"0123456789abcdef:1", 10}, {"0123456789abcdef:2", 20}});
        withRowsInTheLog(source5, path, "INSERT INTO favorite_game VALUES ('in the log', 50)");
        // The favourite tracks' page, which the log does not hold.
        SQLite::Database reading(source5.string(), SQLite::OPEN_READONLY);
        const auto tracksRoot = static_cast<std::uint32_t>(
            reading.execAndGet("SELECT rootpage FROM sqlite_schema WHERE name = 'favorite_track'").getInt());
        orv::testing::damage(path, orv::testing::Damage::PAGES_OVERWRITTEN, tracksRoot, tracksRoot);
        const std::string file = orv::testing::fileBytesOf(path);
        const std::string log = orv::testing::fileBytesOf(path.string() + "-wal");
        EXPECT_EQ(copyOf(path).keep(), Outcome::NOT_NEEDED);
        untouched(file, log);

        auto user = createUserDatabase(path);
        EXPECT_EQ(user->favoritesDao().games(), (std::vector<FavoriteGameEntity>{{"in the log", 50}}));
        const UserDatabaseMend mend = user->mends().value().last;
        EXPECT_EQ(mend.damagedCopy, path.string() + ".damaged");
        EXPECT_EQ(orv::testing::fileBytesOf(mend.damagedCopy), file);
        EXPECT_EQ(orv::testing::fileBytesOf(mend.damagedCopy.string() + "-wal"), log);
        EXPECT_FALSE(std::filesystem::exists(mend.damagedCopy.string() + "-shm"));
    }
    EXPECT_TRUE(failures.empty());
}

}  // namespace
}  // namespace orv::core::database

namespace orv::core::database {
namespace {

TEST_F(SafetyCopyTest, theCopyKeepsTheOldVersionWhileTheDatabaseMigrates) {
    auto path = dir / "user.db";
    testing::writeOldUserDatabase(path, 3, "INSERT INTO playlist_track VALUES (4, 'x'), (9, 'x')");
    auto copy = copyOf(path);
    ASSERT_EQ(copy.keep(), Outcome::KEPT);
    auto user = createUserDatabase(path);
    EXPECT_EQ(user->playlistDao().entries(), (std::vector<PlaylistTrackEntity>{{4, "x", 4}}));
    SQLite::Database kept(copy.copyPath().string(), SQLite::OPEN_READONLY);
    EXPECT_EQ(kept.execAndGet("PRAGMA user_version").getInt(), 3);
    EXPECT_EQ(kept.execAndGet("SELECT COUNT(*) FROM playlist_track").getInt(), 2);
    // Once migrated, no further copy is needed.
    EXPECT_EQ(copy.keep(), Outcome::NOT_NEEDED);
}

}  // namespace
}  // namespace orv::core::database
