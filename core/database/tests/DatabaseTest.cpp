#include "core/database/Database.hpp"

#include <gtest/gtest.h>

#include <SQLiteCpp/Statement.h>

#include <stdexcept>
#include <thread>

#include "core/database/ObservedQuery.hpp"
#include "core/database/detail/Statements.hpp"
#include "core/database/tests/DatabaseTesting.hpp"
#include "platform/concurrent/MainDispatcher.hpp"
#include "platform/concurrent/ThreadPool.hpp"
#include "testing/ReadOnlyFile.hpp"
#include "testing/TempDir.hpp"

namespace orv::core::database {
namespace {

using testing::Collected;

// The test schema over a connection that waits `busyTimeoutMs` for a lock while it opens.
std::unique_ptr<Connection> openParentChildWaiting(const std::filesystem::path& path, int busyTimeoutMs) {
    auto connection = openConnection(path, busyTimeoutMs);
    enableWal(*connection);
    connection->exec("CREATE TABLE IF NOT EXISTS parent (id TEXT NOT NULL PRIMARY KEY)");
    connection->exec(
        "CREATE TABLE IF NOT EXISTS child (id TEXT NOT NULL PRIMARY KEY, parentId TEXT NOT NULL "
        "REFERENCES parent(id) ON DELETE CASCADE)");
    connection->exec("CREATE TABLE IF NOT EXISTS other (id TEXT NOT NULL PRIMARY KEY)");
    return connection;
}

std::unique_ptr<Connection> openParentChild(const std::filesystem::path& path) {
    return openParentChildWaiting(path, 5000);
}

int64_t countOf(Connection& connection, const std::string& table) {
    return connection.execAndGet("SELECT COUNT(*) FROM " + table).getInt64();
}

class DatabaseTest : public ::testing::Test {
  protected:
    orv::testing::TempDir dir;
    std::shared_ptr<Database> database = std::make_shared<Database>(DatabaseOptions{
        .path = dir / "test.db", .open = openParentChild, .io = platform::concurrent::Dispatchers::io()});

    platform::concurrent::Flow<int64_t> childCount() {
        return observedQuery<int64_t>(database, {"child"}, [](Connection& c) { return countOf(c, "child"); });
    }
};

TEST_F(DatabaseTest, everyConnectionHasForeignKeysOnAndTheFileIsInWalMode) {
    int64_t writerKeys = database->write([](Connection& c) { return c.execAndGet("PRAGMA foreign_keys").getInt64(); });
    int64_t readerKeys = database->read([](Connection& c) { return c.execAndGet("PRAGMA foreign_keys").getInt64(); });
    std::string journal = database->read([](Connection& c) { return c.execAndGet("PRAGMA journal_mode").getString(); });
    EXPECT_EQ(writerKeys, 1);
    EXPECT_EQ(readerKeys, 1);
    EXPECT_EQ(journal, "wal");
}

// The cursor of the long lists reads every kind of value as the statement does, and fails alike.
TEST_F(DatabaseTest, aRowCursorReadsAsTheStatementDoesAndFailsAlike) {
    namespace d = detail;
    const std::string sql = "SELECT 'Ärger' AS a, '' AS b, NULL AS c, 42 AS d, -5000000000 AS e, 7 AS f";
    database->read([&](Connection& c) {
        SQLite::Statement statement(c, sql);
        d::RowCursor cursor(c, sql);
        ASSERT_TRUE(statement.executeStep());
        ASSERT_TRUE(cursor.executeStep());
        EXPECT_EQ(d::columnIndex(cursor, "d"), 3);
        EXPECT_THROW(d::columnIndex(cursor, "g"), std::invalid_argument);
        for (int column = 0; column < 3; ++column) {
            SCOPED_TRACE(column);
            EXPECT_EQ(d::optionalText(cursor, column), d::optionalText(statement, column));
        }
        EXPECT_EQ(d::text(cursor, 0), "Ärger");
        EXPECT_EQ(d::optionalInt64(cursor, 2), std::nullopt);
        EXPECT_EQ(d::int64(cursor, 4), -5000000000);
        EXPECT_EQ(d::optionalInt32(cursor, 4), d::optionalInt32(statement, 4));
        EXPECT_EQ(d::int32(cursor, 3), 42);
        EXPECT_FALSE(cursor.executeStep());
        EXPECT_THROW(d::RowCursor(c, "SELECT * FROM nowhere"), SQLite::Exception);
    });
}

TEST_F(DatabaseTest, observedQueryEmitsAtStartAndAfterACommitOfDeleteWithoutWhere) {
    database->write([](Connection& c) {
        c.exec("INSERT INTO parent VALUES ('p')");
        c.exec("INSERT INTO child VALUES ('c1', 'p'), ('c2', 'p')");
    });
    Collected<int64_t> counts(childCount());
    EXPECT_EQ(counts.waitFor(1), (std::vector<int64_t>{2}));
    database->write([](Connection& c) { c.exec("DELETE FROM child"); });
    EXPECT_EQ(counts.waitFor(2), (std::vector<int64_t>{2, 0}));
}

TEST_F(DatabaseTest, aCascadeFromTheParentTableReachesObserversOfTheChild) {
    database->write([](Connection& c) {
        c.exec("INSERT INTO parent VALUES ('p')");
        c.exec("INSERT INTO child VALUES ('c1', 'p')");
    });
    Collected<int64_t> counts(childCount());
    EXPECT_EQ(counts.waitFor(1), (std::vector<int64_t>{1}));
    database->write([](Connection& c) { c.exec("DELETE FROM parent"); });
    EXPECT_EQ(counts.waitFor(2), (std::vector<int64_t>{1, 0}));
}

TEST_F(DatabaseTest, noEmissionAfterRollbacksOrWritesToOtherTables) {
    Collected<int64_t> counts(childCount());
    ASSERT_EQ(counts.waitFor(1).size(), 1u);
    database->write([](Connection& c) { c.exec("INSERT INTO parent VALUES ('p')"); });
    EXPECT_THROW(database->write([](Connection& c) {
        c.exec("INSERT INTO child VALUES ('c1', 'p')");
        throw std::runtime_error("body fails");
    }),
                 std::runtime_error);
    // The savepoint itself succeeds; the outer transaction then fails and rolls both back.
    EXPECT_THROW(database->write([&](Connection&) {
        database->write([](Connection& c) { c.exec("INSERT INTO child VALUES ('c2', 'p')"); });
        database->write([](Connection& c) { c.exec("INSERT INTO child VALUES ('c3', 'missing')"); });
    }),
                 SQLite::Exception);
    database->write([](Connection& c) { c.exec("INSERT INTO other VALUES ('o')"); });
    EXPECT_EQ(counts.settled(), (std::vector<int64_t>{0}));
    EXPECT_EQ(database->read([](Connection& c) { return countOf(c, "child"); }), 0);
}

TEST_F(DatabaseTest, aFailedSavepointRollsBackOnlyItselfWhenTheOuterBodyCatches) {
    Collected<int64_t> counts(
        observedQuery<int64_t>(database, {"other"}, [](Connection& c) { return countOf(c, "other"); }));
    ASSERT_EQ(counts.waitFor(1).size(), 1u);
    database->write([&](Connection& c) {
        c.exec("INSERT INTO parent VALUES ('p')");
        try {
            database->write([](Connection& inner) {
                inner.exec("INSERT INTO other VALUES ('o')");
                inner.exec("INSERT INTO child VALUES ('c1', 'missing')");
            });
        } catch (const SQLite::Exception&) {
        }
        // Reads inside the transaction see its own writes.
        EXPECT_EQ(database->read([](Connection& r) { return countOf(r, "parent"); }), 1);
    });
    EXPECT_EQ(database->read([](Connection& c) { return countOf(c, "other"); }), 0);
    EXPECT_EQ(database->read([](Connection& c) { return countOf(c, "parent"); }), 1);
    // The rolled-back savepoint's table is not reported.
    EXPECT_EQ(counts.settled(), (std::vector<int64_t>{0}));
}

TEST_F(DatabaseTest, readsOutsideTheTransactionSeeOnlyCommittedRows) {
    database->write([&](Connection& c) {
        c.exec("INSERT INTO other VALUES ('o')");
        int64_t seenElsewhere = 0;
        std::thread other([&] { seenElsewhere = database->read([](Connection& r) { return countOf(r, "other"); }); });
        other.join();
        EXPECT_EQ(seenElsewhere, 0);
    });
    EXPECT_EQ(database->read([](Connection& c) { return countOf(c, "other"); }), 1);
}

// The queries run and the collectors are called only when the test pumps their dispatchers, so that "nothing
// more" is a fact once both queues are empty, not a wait: a result already waiting for a collector when it
// unsubscribes is dropped, and later commits run no query for it.
TEST_F(DatabaseTest, unsubscribedCollectorsHearNothingMore) {
    const auto io = platform::concurrent::MainDispatcher::forTests();
    const auto collector = platform::concurrent::MainDispatcher::forTests();
    const auto pumped =
        std::make_shared<Database>(DatabaseOptions{.path = dir / "pumped.db", .open = openParentChild, .io = io});
    const auto children = observedQuery<int64_t>(pumped, {"child"}, [](Connection& c) { return countOf(c, "child"); });
    std::vector<int64_t> leaving;
    std::vector<int64_t> staying;
    auto leaves = children.collect(collector, [&](const int64_t& count) { leaving.push_back(count); });
    auto stays = children.collect(collector, [&](const int64_t& count) { staying.push_back(count); });
    const auto pump = [&] {
        io->runUntilIdle();
        collector->runUntilIdle();
    };
    pump();
    ASSERT_EQ(leaving, (std::vector<int64_t>{0}));
    ASSERT_EQ(staying, (std::vector<int64_t>{0}));

    pumped->write([](Connection& c) {
        c.exec("INSERT INTO parent VALUES ('p')");
        c.exec("INSERT INTO child VALUES ('c1', 'p')");
    });
    io->runUntilIdle();  // both results wait for their collectors now
    leaves.unsubscribe();
    collector->runUntilIdle();
    EXPECT_EQ(staying, (std::vector<int64_t>{0, 1}));
    EXPECT_EQ(leaving, (std::vector<int64_t>{0}));

    pumped->write([](Connection& c) { c.exec("INSERT INTO child VALUES ('c2', 'p')"); });
    pump();
    EXPECT_EQ(staying, (std::vector<int64_t>{0, 1, 2}));
    EXPECT_EQ(leaving, (std::vector<int64_t>{0}));
}

// Another program holding the file's write lock: a write waits for it as long as the busy timeout allows and then
// goes through; one that finds it held past the timeout fails and writes nothing.
TEST_F(DatabaseTest, aWriteWaitsOutALockThatEndsAndFailsOnOneThatOutlastsTheTimeout) {
    const auto patient = std::make_shared<Database>(DatabaseOptions{.path = dir / "patient.db",
                                                                    .open = openParentChild,
                                                                    .io = platform::concurrent::Dispatchers::io(),
                                                                    .busyTimeoutMs = 120'000});
    patient->open();
    SQLite::Database locker((dir / "patient.db").string(), SQLite::OPEN_READWRITE);
    locker.exec("BEGIN EXCLUSIVE");
    std::atomic<bool> started = false;
    std::thread writer([&] {
        started = true;
        patient->write([](Connection& c) { c.exec("INSERT INTO parent VALUES ('waited')"); });
    });
    ASSERT_TRUE(orv::testing::waitUntil([&] { return started.load(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // gives the write the chance to meet the lock
    locker.exec("COMMIT");
    writer.join();
    EXPECT_EQ(patient->read([](Connection& c) { return countOf(c, "parent"); }), 1);

    const auto hasty = std::make_shared<Database>(DatabaseOptions{.path = dir / "patient.db",
                                                                  .open = openParentChild,
                                                                  .io = platform::concurrent::Dispatchers::io(),
                                                                  .busyTimeoutMs = 0});
    hasty->open();
    locker.exec("BEGIN EXCLUSIVE");
    EXPECT_THROW(hasty->write([](Connection& c) { c.exec("INSERT INTO parent VALUES ('refused')"); }),
                 SQLite::Exception);
    locker.exec("ROLLBACK");
    EXPECT_EQ(hasty->read([](Connection& c) { return countOf(c, "parent"); }), 1);
}

// A file this process may only read opens for reading; every write fails at once with its own error.
TEST_F(DatabaseTest, aReadOnlyFileIsReadAndEveryWriteRefusedAtOnce) {
    database->write([](Connection& c) { c.exec("INSERT INTO parent VALUES ('p')"); });
    EXPECT_FALSE(database->isReadOnly());
    const auto path = dir / "test.db";
    database.reset();
    orv::testing::ReadOnlyFile readOnly(path);
    if (!readOnly.holds())
        GTEST_SKIP() << "this process can write any file here: the case cannot be made";
    const auto again = std::make_shared<Database>(
        DatabaseOptions{.path = path, .open = openParentChild, .io = platform::concurrent::Dispatchers::io()});
    EXPECT_EQ(again->read([](Connection& c) { return countOf(c, "parent"); }), 1);
    EXPECT_TRUE(again->isReadOnly());
    try {
        again->write([](Connection& c) { c.exec("INSERT INTO parent VALUES ('q')"); });
        ADD_FAILURE() << "the write went through";
    } catch (const ReadOnlyDatabaseError& error) {
        EXPECT_STREQ(error.what(), "test.db can only be read, so nothing can be saved in it");
    }
}

// An observed query that cannot read (another program holds the file exclusively) emits nothing, counts as failing
// and is tried again on a timer whose delay doubles up to the longest; once the file can be read it emits and the
// count goes back to 0. The IO queue's clock is the test's, so each retry is stepped by hand.
TEST_F(DatabaseTest, aFailingObservedQueryIsTriedAgainWithGrowingDelaysUntilItReads) {
    const auto io = platform::concurrent::MainDispatcher::forTests();
    const auto collector = platform::concurrent::MainDispatcher::forTests();
    const auto path = dir / "locked.db";
    {
        auto connection = openParentChild(path);
        connection->exec("INSERT INTO parent VALUES ('p')");
        connection->exec("INSERT INTO child VALUES ('c', 'p')");
    }
    auto locker = std::make_unique<SQLite::Database>(path.string(), SQLite::OPEN_READWRITE);
    locker->exec("PRAGMA locking_mode = EXCLUSIVE");
    locker->exec("BEGIN EXCLUSIVE");
    locker->exec("INSERT INTO other VALUES ('o')");  // takes the lock that shuts the readers out

    const auto locked = std::make_shared<Database>(
        DatabaseOptions{.path = path,
                        .open = [](const std::filesystem::path& at) { return openParentChildWaiting(at, 0); },
                        .io = io,
                        .busyTimeoutMs = 0,
                        .retryFirstMs = 100,
                        .retryLongestMs = 400});
    const auto children = observedQuery<int64_t>(locked, {"child"}, [](Connection& c) { return countOf(c, "child"); });
    std::vector<int64_t> seen;
    auto subscription = children.collect(collector, [&](const int64_t& count) { seen.push_back(count); });
    const auto pump = [&] {
        io->runUntilIdle();
        collector->runUntilIdle();
    };
    pump();
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(locked->failingQueries().value(), 1);

    // Tries at 0, 100, 300 and 700 ms; the lock ends after the third, so the fourth reads, and not a moment before.
    io->advanceTimeBy(100);
    pump();
    io->advanceTimeBy(200);
    pump();
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(locked->failingQueries().value(), 1);
    locker.reset();
    io->advanceTimeBy(399);
    pump();
    EXPECT_TRUE(seen.empty()) << "the next try is due at 700 ms";
    io->advanceTimeBy(1);
    pump();
    EXPECT_EQ(seen, (std::vector<int64_t>{1}));
    EXPECT_EQ(locked->failingQueries().value(), 0);

    locked->write([](Connection& c) { c.exec("INSERT INTO child VALUES ('d', 'p')"); });
    pump();
    EXPECT_EQ(seen, (std::vector<int64_t>{1, 2})) << "it follows commits again";
    subscription.unsubscribe();
    EXPECT_EQ(locked->failingQueries().value(), 0);
}

}  // namespace
}  // namespace orv::core::database
