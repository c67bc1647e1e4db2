/*
 * Exercises the catalog database against real SQLite files in a temporary directory: what a new
 * file holds, which older or altered files are kept, upgraded, emptied or refused, how damage is
 * handled, and how foreign keys act. The usual path is to write a catalog through one
 * CatalogDatabase, let it go out of scope so the file is closed, alter the file, then open it
 * through a second one and look at its rows, warnings and rebuild count. The fixture supplies the
 * path, the list of warnings and the helpers that build catalogs. Closing before altering matters,
 * because an open connection could still hold pages or a write-ahead log.
 */
#include "core/database/CatalogDatabase.hpp"

#include <gtest/gtest.h>

#include <SQLiteCpp/Statement.h>

#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "core/database/SchemaDescription.hpp"
#include "core/database/tests/CatalogFixtures.hpp"
#include "platform/concurrent/ThreadPool.hpp"
#include "testing/DamagedFiles.hpp"
#include "testing/TempDir.hpp"
#include "testing/WaitUntil.hpp"

namespace orv::core::database {
namespace {

// Gives the first column of the first row, so the statement has to yield a row; COUNT(*) does so
// even for an empty table.
int64_t scalar(Connection& connection, const std::string& sql) {
    return connection.execAndGet(sql).getInt64();
}

// GoogleTest builds a new fixture for each test, so tests share neither file nor warnings. Loops
// inside one test do share them, which is why several passes remove the file or clear the warnings
// themselves.
class CatalogDatabaseTest : public ::testing::Test {
  protected:
    orv::testing::TempDir dir;
    std::filesystem::path path = dir / "catalog.db";
    std::vector<std::string> warnings;

    // Opens at once, so a file that can't be accepted throws from here. The warning callback holds
    // the fixture's pointer and appends without a lock, which suits tests that use the catalog
    // from one thread.
    std::shared_ptr<CatalogDatabase> openCatalog() {
        auto catalog = std::make_shared<CatalogDatabase>(CatalogDatabaseOptions{
            .path = path, .io = nullptr, .onWarning = [this](const std::string& line) { warnings.push_back(line); }});
        catalog->database()->open();
        return catalog;
    }

    // The catalog at `path`, unopened, with the made-anew marker "being_built" and `madeAnew` counting its rebuilds;
    // the warnings cleared.
    std::shared_ptr<CatalogDatabase> markedCatalog(int& madeAnew) {
        // Clearing first lets a test count the warnings of the marked catalog alone. The callback
        // keeps a reference to the caller's counter, so the counter must be declared before the
        // catalog and outlive it.
        warnings.clear();
        return std::make_shared<CatalogDatabase>(CatalogDatabaseOptions{
            .path = path,
            .io = nullptr,
            .onWarning = [this](const std::string& line) { warnings.push_back(line); },
            .madeAnewMarker = "being_built",
            .onMadeAnew = [&madeAnew] { ++madeAnew; },
        });
    }

    // The table name is pasted into the SQL, so pass only literal identifiers.
    int64_t count(CatalogDatabase& catalog, const std::string& table) {
        return catalog.database()->read([&](Connection& c) { return scalar(c, "SELECT COUNT(*) FROM " + table); });
    }
};

TEST_F(CatalogDatabaseTest, aNewFileHoldsTheSchemaVersionAndIdentity) {
    auto catalog = openCatalog();
    auto& db = *catalog->database();
    db.read([](Connection& c) {
        // SQLite's own tables and the identity table are left out of the 14. Adding a table to the
        // schema means changing this number, and the index count below likewise.
        EXPECT_EQ(scalar(c,
                         "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                         "AND name != 'orv_identity'"),
                  14);
        EXPECT_EQ(scalar(c, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'index_%'"), 10);
        EXPECT_EQ(userVersion(c), 5);
        // A missing identity becomes a string of size 0, so the expectation fails with a readable
        // message instead of an exception.
        EXPECT_EQ(readIdentity(c).value_or("").size(), 32u);
        EXPECT_EQ(scalar(c, "PRAGMA foreign_keys"), 1);
    });
    // SQLite keeps foreign_keys per connection, not in the file, so the setting is checked through
    // a write as well as through the read above.
    db.write([](Connection& c) { EXPECT_EQ(scalar(c, "PRAGMA foreign_keys"), 1); });
    EXPECT_TRUE(warnings.empty());
}

TEST_F(CatalogDatabaseTest, anotherVersionReopensEmptyAtTheCurrentVersionWithoutStrayTables) {
    // One version below the current 5 and one above it; both lose their rows. Version 3 is not in
    // this list because it is upgraded in place, as the next test shows.
    for (int version : {2, 6}) {
        SCOPED_TRACE(version);
        std::filesystem::remove(path);
        {
            Connection old(path.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            // This table shares its name with a current one but has another layout and a row, so
            // the zero count below shows that the old table was replaced and not merely left
            // there.
            old.exec("CREATE TABLE game (id TEXT, title TEXT)");
            old.exec("INSERT INTO game VALUES ('old', 'Old')");
            old.exec("CREATE TABLE stray (x)");
            old.exec("CREATE VIEW stray_view AS SELECT * FROM stray");
            old.exec("PRAGMA user_version = " + std::to_string(version));
        }
        auto catalog = openCatalog();
        catalog->database()->read([](Connection& c) {
            EXPECT_EQ(userVersion(c), 5);
            EXPECT_FALSE(hasTable(c, "stray"));
            EXPECT_EQ(scalar(c, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'stray_view'"), 0);
            EXPECT_EQ(scalar(c, "SELECT COUNT(*) FROM game"), 0);
            EXPECT_TRUE(hasTable(c, "track"));
        });
    }
}

// A version 3 file (the layout before the title keys and the remembered scans: made here from a current file by
// taking them out) opens at version 5 once, with every row kept, the keys a new file would hold, and the tables of a
// new file.
TEST_F(CatalogDatabaseTest, aVersionThreeFileGainsTheTitleKeysAndKeepsItsRows) {
    // Three tracks are needed because index 2 is changed below. The two titles, one with a letter
    // outside ASCII and one of punctuation only, make the upgrade compute keys for unusual input,
    // which must equal those stored when the rows were first written.
    auto contents = testing::smallCatalog(3);
    contents.tracks[1].title = "\u00c4pfel";
    contents.tracks[2].title = "!!!";
    // Turns each row into one string, with NULL spelled out so that it differs from an empty text:
    // the values a and null give "a|NULL|".
    auto readAll = [](Connection& c, const std::string& sql) {
        std::vector<std::string> rows;
        SQLite::Statement statement(c, sql);
        while (statement.executeStep()) {
            std::string row;
            for (int i = 0; i < statement.getColumnCount(); ++i)
                row +=
                    (statement.getColumn(i).isNull() ? std::string("NULL") : statement.getColumn(i).getString()) + "|";
            rows.push_back(row);
        }
        return rows;
    };
    const std::vector<std::string> tables = {"game", "track", "game_localization", "track_localization",
                                             "catalog_meta"};
    // Made empty: the next refresh scans every file and writes every game.
    const std::vector<std::string> added = {"scanned_file", "game_digest"};
    std::map<std::string, std::vector<std::string>> fresh;
    std::map<std::string, std::string> layouts;
    {
        auto catalog = openCatalog();
        catalog->catalogDao().replaceCatalog(contents);
        catalog->catalogDao().putMeta({"seed_fingerprint", "f"});
        catalog->database()->read([&](Connection& c) {
            for (const std::string& table : tables) {
                // SELECT * follows the table's column order, so comparing these strings later also
                // requires the upgraded table to have its columns in the same places. Sorting by
                // rowid keeps the comparison independent of the query plan.
                fresh[table] = readAll(c, "SELECT * FROM " + table + " ORDER BY rowid");
                layouts[table] = describeTable(c, table);
            }
            for (const std::string& table : added)
                layouts[table] = describeTable(c, table);
        });
        catalog->database()->write([](Connection& c) {
            // The indexes go first, since SQLite refuses to drop a column that an index still
            // uses.
            c.exec("DROP INDEX index_game_titleKey");
            c.exec("DROP INDEX index_track_titleKey");
            c.exec("ALTER TABLE game DROP COLUMN titleKey");
            c.exec("ALTER TABLE track DROP COLUMN titleKey");
            c.exec("DROP TABLE scanned_file");
            c.exec("DROP TABLE game_digest");
            // Without this the file would still claim version 5 while lacking that version's
            // columns and tables.
            c.exec("PRAGMA user_version = 3");
        });
    }
    // The first pass performs the upgrade; the second opens the upgraded file and must find the
    // same rows and layouts, so the upgrade is neither repeated nor left half stored.
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        auto catalog = openCatalog();
        catalog->database()->read([&](Connection& c) {
            EXPECT_EQ(userVersion(c), 5);
            for (const std::string& table : tables) {
                EXPECT_EQ(readAll(c, "SELECT * FROM " + table + " ORDER BY rowid"), fresh[table]) << table;
                EXPECT_EQ(describeTable(c, table), layouts[table]) << table;
            }
            for (const std::string& table : added)
                EXPECT_EQ(describeTable(c, table), layouts[table]) << table;
        });
    }
    EXPECT_TRUE(warnings.empty());
}

TEST_F(CatalogDatabaseTest, aDamagedFileIsRecreatedWithAWarning) {
    {
        // The file lacks SQLite's header text from its first byte, so none of it can be read as a
        // database.
        std::ofstream out(path, std::ios::binary);
        out << std::string(8192, 'x');
    }
    auto catalog = openCatalog();
    EXPECT_EQ(count(*catalog, "game"), 0);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("damaged"), std::string::npos);
    // The replacement has to be usable, not just empty: the same catalog object accepts a write
    // and reads it back.
    catalog->catalogDao().replaceCatalog(testing::smallCatalog());
    EXPECT_EQ(count(*catalog, "game"), 2);
}

// A catalog damaged inside (pages overwritten) is found by the first read or write that meets the damage, one cut
// short or with a bad header by the open: each time the file is set aside and made anew, marked as being built from its
// creation on, with one warning and one call to onMadeAnew; the read answers from the new file, and the write is
// made there.
TEST_F(CatalogDatabaseTest, aFileDamagedAnywhereIsMadeAnewMarkedForItsRebuild) {
    using orv::testing::Damage;
    // Each case pairs a kind of damage with the operation that follows the open. The last field
    // tells whether the rebuild is expected during open() or only at that operation.
    const struct {
        const char* name;
        Damage damage;
        bool write;
        bool atOpen;  // the open meets the damage
    } cases[] = {
        {"pages overwritten, a read", Damage::PAGES_OVERWRITTEN, false, false},
        {"pages overwritten, a write", Damage::PAGES_OVERWRITTEN, true, false},
        {"cut short, a read", Damage::CUT_SHORT, false, true},
        {"cut short, a write", Damage::CUT_SHORT, true, true},
        {"bad header, a read", Damage::BAD_HEADER, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The side files go with the main file, so a log left by an earlier pass can't be applied
        // to the new database.
        for (const char* suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(path.string() + suffix);
        // The temporary catalog is destroyed at the end of this statement, which closes the file
        // before it is damaged. The 3000 tracks spread it over many pages.
        openCatalog()->catalogDao().replaceCatalog(testing::smallCatalog(3000));
        // With a log still present, SQLite could take sound pages from it and never meet the
        // damage in the main file.
        ASSERT_FALSE(std::filesystem::exists(path.string() + "-wal")) << "the last connection checkpoints";
        const auto pages =
            static_cast<std::uint32_t>(std::filesystem::file_size(path) / orv::testing::pageSizeOf(path));
        // For a file of 200 pages the numbers passed are 150 and 152, or 100 and 152 when it is
        // cut short.
        orv::testing::damage(path, c.damage, c.damage == Damage::CUT_SHORT ? pages / 2 : 3 * pages / 4,
                             3 * pages / 4 + 2);

        int madeAnew = 0;
        auto catalog = markedCatalog(madeAnew);
        catalog->database()->open();
        EXPECT_EQ(madeAnew, c.atOpen ? 1 : 0) << ::testing::PrintToString(warnings);
        if (c.write) {
            // Five tracks instead of 3000 show that the write landed in the new file and was not
            // lost with the old one.
            catalog->catalogDao().replaceCatalog(testing::smallCatalog(5));
            EXPECT_EQ(catalog->catalogDao().getTracks("g1").size(), 5u);
        } else {
            EXPECT_TRUE(catalog->catalogDao().getTracks("g1").empty());
        }
        // Damage already handled by the open must not be counted again by the read or write after
        // it, so the total is one in every case.
        EXPECT_EQ(madeAnew, 1);
        ASSERT_EQ(warnings.size(), 1u) << ::testing::PrintToString(warnings);
        EXPECT_NE(warnings[0].find("catalog.db is damaged"), std::string::npos) << warnings[0];
        // In the write cases this comes after replaceCatalog, so it also shows that filling the
        // catalog does not by itself remove the marker.
        EXPECT_EQ(catalog->catalogDao().getMeta("being_built"), "1");
        catalog->database()->read([](Connection& c) {
            EXPECT_EQ(c.execAndGet("PRAGMA integrity_check").getString(), "ok");
            EXPECT_EQ(userVersion(c), CatalogDatabase::SCHEMA_VERSION);
        });
    }
}

// The check finds damage where no read has gone (the only page of the tracks, which the games lists never read) and
// makes the file anew as a read meeting it would; a sound file passes with its rows and nothing said.
TEST_F(CatalogDatabaseTest, theCheckMakesADamagedFileAnewAndLeavesASoundOneAlone) {
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "the track page overwritten" : "a sound file");
        for (const char* suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(path.string() + suffix);
        std::uint32_t trackPage = 0;
        {
            auto before = openCatalog();
            before->catalogDao().replaceCatalog(testing::smallCatalog());
            // The root page number is read while the file is still sound; two tracks fit on that
            // single page, so overwriting it alone leaves the games readable.
            trackPage = static_cast<std::uint32_t>(before->database()->read(
                [](Connection& c) { return scalar(c, "SELECT rootpage FROM sqlite_master WHERE name = 'track'"); }));
        }
        ASSERT_FALSE(std::filesystem::exists(path.string() + "-wal")) << "the last connection checkpoints";
        if (damaged)
            orv::testing::damage(path, orv::testing::Damage::PAGES_OVERWRITTEN, trackPage, trackPage);

        int madeAnew = 0;
        auto catalog = markedCatalog(madeAnew);
        EXPECT_EQ(count(*catalog, "game"), 2) << "the games read either way";
        // The result tells what the check found, not the state it leaves: it is false for the
        // damaged file even though a new one is in place by then.
        EXPECT_EQ(catalog->check(), !damaged);
        EXPECT_EQ(madeAnew, damaged ? 1 : 0);
        if (damaged) {
            ASSERT_EQ(warnings.size(), 1u) << ::testing::PrintToString(warnings);
            EXPECT_EQ(warnings[0],
                      "catalog.db is damaged (it fails SQLite's quick check); it is deleted and the next catalog "
                      "refresh rebuilds it");
            EXPECT_EQ(catalog->catalogDao().getMeta("being_built"), "1");
        } else {
            EXPECT_TRUE(warnings.empty()) << ::testing::PrintToString(warnings);
        }
        // The new file has no tracks, while the sound one keeps its two.
        EXPECT_EQ(count(*catalog, "track"), damaged ? 0 : 2);
        EXPECT_TRUE(catalog->check()) << "the file in place passes";
    }
}

// Observed lists of a damaged catalog go on: the query that meets the damage answers from the new file, nothing is
// left failing, and reads on several threads at once set the file aside once.
TEST_F(CatalogDatabaseTest, readsOnSeveralThreadsSetADamagedFileAsideOnceAndObservedListsGoOn) {
    openCatalog()->catalogDao().replaceCatalog(testing::smallCatalog(3000));
    const auto pages = static_cast<std::uint32_t>(std::filesystem::file_size(path) / orv::testing::pageSizeOf(path));
    orv::testing::damage(path, orv::testing::Damage::PAGES_OVERWRITTEN, 3 * pages / 4, 3 * pages / 4 + 2);
    // The callbacks may run on any of the reader threads, so the counter is atomic and the
    // warnings are guarded. That is why this test builds its options itself instead of using
    // markedCatalog, which appends without a lock.
    std::atomic<int> madeAnew{0};
    std::mutex warned;
    auto catalog = std::make_shared<CatalogDatabase>(CatalogDatabaseOptions{
        .path = path,
        .io = nullptr,
        .onWarning =
            [&](const std::string& line) {
                std::lock_guard lock(warned);
                warnings.push_back(line);
            },
        .onMadeAnew = [&madeAnew] { ++madeAnew; },
    });
    catalog->database()->open();
    ASSERT_EQ(madeAnew.load(), 0) << "the reads meet the damage";
    std::vector<std::thread> readers;
    // 99 can't be mistaken for an answer of 0, so a reader that stored nothing would show. Each
    // thread writes only its own element and the vector never grows, so no lock is needed.
    std::vector<std::size_t> found(4, 99);
    for (std::size_t i = 0; i < found.size(); ++i)
        readers.emplace_back([&, i] { found[i] = catalog->catalogDao().getTracks("g1").size(); });
    // Joining comes before the results and warnings are read, since both are filled from these
    // threads.
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(found, std::vector<std::size_t>(4, 0));
    EXPECT_EQ(madeAnew.load(), 1);
    EXPECT_EQ(warnings.size(), 1u) << ::testing::PrintToString(warnings);

    // Damaged again under an observed list: it gives the new file's rows, and no query stays failing.
    catalog->catalogDao().replaceCatalog(testing::smallCatalog(3000));
    // Lets go of the catalog so that its connections close before the file is overwritten beneath
    // them.
    catalog.reset();
    orv::testing::damage(path, orv::testing::Damage::PAGES_OVERWRITTEN, 3 * pages / 4, 3 * pages / 4 + 2);
    auto io = platform::concurrent::Dispatchers::io();
    catalog = std::make_shared<CatalogDatabase>(
        CatalogDatabaseOptions{.path = path, .io = io, .onWarning = [](const std::string&) {}});
    catalog->database()->open();
    std::mutex seenMutex;
    std::vector<std::size_t> seen;
    // Lists arrive on the io dispatcher, not on the test's thread, so the sizes are shared under
    // seenMutex, and the waits below take the same lock in their conditions.
    auto subscription =
        catalog->catalogDao().observeTracks("g1").collect(io, [&](const std::vector<TrackEntity>& tracks) {
            std::lock_guard lock(seenMutex);
            seen.push_back(tracks.size());
        });
    ASSERT_TRUE(orv::testing::waitUntil([&] {
        std::lock_guard lock(seenMutex);
        return !seen.empty();
    }));
    {
        std::lock_guard lock(seenMutex);
        // The first list delivered is already the empty one from the new file; neither an error
        // nor some of the old rows came before it.
        EXPECT_EQ(seen.front(), 0u);
    }
    EXPECT_EQ(catalog->database()->failingQueries().value(), 0);
    // The subscription made before the rebuild must still notice later writes. The wait looks at
    // the latest size, because the number of lists delivered in between is not fixed.
    catalog->catalogDao().replaceCatalog(testing::smallCatalog(2));
    ASSERT_TRUE(orv::testing::waitUntil([&] {
        std::lock_guard lock(seenMutex);
        return seen.back() == 2u;
    }));
    // The callback refers to local variables, so it is detached before they go away.
    subscription.unsubscribe();
}

TEST_F(CatalogDatabaseTest, identityRowsDecideBetweenKeepingAndRecreating) {
    // An identity to store in the file, and whether a file bearing it keeps its contents when
    // reopened.
    struct Case {
        const char* identity;
        bool kept;
    };
    for (const Case& item :
         {Case{"2a6f8d0b4c9e1f3a7d5b8c0e2f4a6d9b", true}, Case{"00000000000000000000000000000000", false}}) {
        const std::string identity = item.identity;
        const bool kept = item.kept;
        SCOPED_TRACE(identity);
        std::filesystem::remove(path);
        {
            auto catalog = openCatalog();
            // This row stands for the contents: found after reopening, the file was kept; gone, it
            // was made anew.
            catalog->catalogDao().putMeta({"k", "v"});
            catalog->database()->write([&](Connection& c) { writeIdentity(c, identity); });
        }
        // Drops anything reported by the first opening, so the count below belongs to the
        // reopening.
        warnings.clear();
        auto catalog = openCatalog();
        EXPECT_EQ(catalog->catalogDao().getMeta("k").has_value(), kept);
        EXPECT_EQ(warnings.size(), kept ? 0u : 1u);
    }
}

TEST_F(CatalogDatabaseTest, aFileWithoutIdentityIsCheckedAgainstTheSchema) {
    {
        auto catalog = openCatalog();
        // The version number stays current, so only the missing identity and the missing index set
        // this file apart from a new one.
        catalog->database()->write([](Connection& c) {
            c.exec("DROP TABLE orv_identity");
            c.exec("DROP INDEX index_game_title");
        });
    }
    try {
        openCatalog();
        // FAIL() records the failure and returns without throwing, so the handler below sees only
        // what the open itself threw.
        FAIL() << "the open should fail";
    } catch (const InvalidSchemaError& error) {
        std::string message = error.what();
        EXPECT_TRUE(message.starts_with("game(com.morvane.orveltide.core.database.GameEntity).\n Expected:\n"))
            << message;
        EXPECT_NE(message.find("\n Found:\n"), std::string::npos);
    }
}

TEST_F(CatalogDatabaseTest, foreignKeysCascadeAndSetNull) {
    auto catalog = openCatalog();
    auto& dao = catalog->catalogDao();
    auto& db = *catalog->database();
    dao.replaceCatalog(testing::smallCatalog());

    // Removing the publisher clears the reference but keeps the game, and the developer reference
    // is untouched.
    db.write([](Connection& c) { c.exec("DELETE FROM publisher"); });
    auto row = dao.getGameRow("g1");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->game.publisherId, std::nullopt);
    EXPECT_EQ(row->game.developerId, "dev");

    // A cascade of two steps: the source takes its tracks along, and the tracks take their
    // localizations.
    db.write([](Connection& c) { c.exec("DELETE FROM soundtrack_source WHERE id = 's1'"); });
    EXPECT_EQ(count(*catalog, "track"), 0);
    EXPECT_EQ(count(*catalog, "track_localization"), 0);

    db.write([](Connection& c) { c.exec("DELETE FROM composer"); });
    EXPECT_EQ(count(*catalog, "game_composer"), 0);
    EXPECT_EQ(count(*catalog, "composer_name"), 0);

    // The deletes above emptied several tables, so they are filled again; otherwise the rename
    // would have fewer references to break and the zero counts below would prove nothing.
    dao.replaceCatalog(testing::smallCatalog());
    // Deletes cascade but a changed id does not: rows still pointing at g1 make SQLite refuse the
    // update. The game therefore keeps its id, and the next delete can find it.
    EXPECT_THROW(db.write([](Connection& c) { c.exec("UPDATE game SET id = 'renamed' WHERE id = 'g1'"); }),
                 SQLite::Exception);
    db.write([](Connection& c) { c.exec("DELETE FROM game WHERE id = 'g1'"); });
    for (const char* table : {"game_composer", "game_localization", "game_alias", "track", "track_localization"}) {
        EXPECT_EQ(count(*catalog, table), 0) << table;
    }
    // The source does not belong to the game, so it outlives the tracks that linked the two.
    EXPECT_EQ(count(*catalog, "soundtrack_source"), 1);
}

}  // namespace
}  // namespace orv::core::database
