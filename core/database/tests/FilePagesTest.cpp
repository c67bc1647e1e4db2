#include "core/database/FilePages.hpp"

#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/database/tests/CraftedPages.hpp"
#include "testing/DamagedFiles.hpp"
#include "testing/TempDir.hpp"

namespace orv::core::database {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const std::filesystem::path& file) {
    const std::string bytes = orv::testing::fileBytesOf(file);
    return {bytes.begin(), bytes.end()};
}

StoredValue storedOf(const SQLite::Column& column) {
    if (column.isInteger())
        return {.kind = StoredValue::Kind::INTEGER, .integer = column.getInt64()};
    if (column.isFloat())
        return {.kind = StoredValue::Kind::REAL, .real = column.getDouble()};
    if (column.isText())
        return {.kind = StoredValue::Kind::TEXT, .bytes = column.getString()};
    if (column.isBlob())
        return {.kind = StoredValue::Kind::BLOB,
                .bytes = std::string(static_cast<const char*>(column.getBlob()),
                                     static_cast<std::size_t>(column.getBytes()))};
    return {};
}

// The rows of `table` as SQLite reads them, in the order of their rowids.
std::vector<StoredRecord> rowsBySqlite(SQLite::Database& db, const std::string& table) {
    std::vector<StoredRecord> rows;
    SQLite::Statement select(db, "SELECT rowid, * FROM " + table + " ORDER BY rowid");
    while (select.executeStep()) {
        StoredRecord row{select.getColumn(0).getInt64(), {}};
        for (int i = 1; i < select.getColumnCount(); ++i)
            row.values.push_back(storedOf(select.getColumn(i)));
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<StoredRecord> byRowid(std::vector<StoredRecord> records) {
    std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) { return a.rowid < b.rowid; });
    return records;
}

std::uint32_t rootOf(SQLite::Database& db, const std::string& name) {
    return static_cast<std::uint32_t>(
        db.execAndGet("SELECT rootpage FROM sqlite_schema WHERE name = '" + name + "'").getInt());
}

// Values of every stored type: integers of each width and sign, reals, texts and blobs of up to `longest` bytes
// (across many overflow pages), and texts whose rows and index entries are on both sides of each size at which a
// payload of a page of `pageSize` bytes overflows or keeps less on its page.
void fillWithEveryKindOfValue(SQLite::Database& db, int pageSize, int longest) {
    db.exec("CREATE TABLE v (a, b)");
    db.exec("CREATE INDEX v_b ON v (b)");
    SQLite::Transaction transaction(db);
    SQLite::Statement insert(db, "INSERT INTO v VALUES (?, ?)");
    auto put = [&](auto bind) {
        bind(insert);
        insert.exec();
        insert.reset();
        insert.clearBindings();
    };
    const std::int64_t integers[] = {0,
                                     1,
                                     -1,
                                     127,
                                     -128,
                                     32767,
                                     -32769,
                                     8388607,
                                     -8388608,
                                     2147483647,
                                     -2147483648LL,
                                     140737488355327LL,
                                     -140737488355328LL,
                                     INT64_MAX,
                                     INT64_MIN,
                                     1'700'000'000'000};
    for (std::int64_t value : integers)
        put([&](SQLite::Statement& s) {
            s.bind(1, value);
            s.bind(2, value / -2);
        });
    put([](SQLite::Statement& s) {
        s.bind(1, 3.25);
        s.bind(2);
    });
    put([](SQLite::Statement& s) {
        s.bind(1, std::string());
        s.bind(2, "\xc3\xa9t\xc3\xa9");
    });
    for (int length : {100, 300, 470, 477, 478, 490, 1000, 4000, 4061, 4062, 4100, 10000, 65000, 70000, 300000}) {
        if (length > longest)
            break;
        const std::string text(static_cast<std::size_t>(length), static_cast<char>('a' + length % 26));
        std::string blob(static_cast<std::size_t>(length / 2), '\0');
        for (std::size_t i = 0; i < blob.size(); ++i)
            blob[i] = static_cast<char>(i * 31);
        put([&](SQLite::Statement& s) {
            s.bind(1, text);
            s.bind(2, blob.data(), static_cast<int>(blob.size()));
        });
    }
    const int usable = pageSize;
    for (int limit : {usable - 35, (usable - 12) * 64 / 255 - 23, (usable - 12) * 32 / 255 - 23}) {
        for (int length = limit - 8; length <= limit + 1; ++length) {
            const std::string text(static_cast<std::size_t>(length), 'x');
            put([&](SQLite::Statement& s) { s.bind(1, text); });
            put([&](SQLite::Statement& s) { s.bind(2, text); });
        }
    }
    transaction.commit();
}

// A file read as pages gives every row and index entry SQLite gives, at every page size, with its header or with
// the header overwritten (the page size then found from the pages).
TEST(FilePagesTest, theTreesReadAsSqliteReadsThemWithOrWithoutTheHeader) {
    orv::testing::TempDir dir;
    for (int pageSize : {512, 1024, 4096, 65536}) {
        SCOPED_TRACE(pageSize);
        const std::filesystem::path file = dir / ("v" + std::to_string(pageSize) + ".db");
        std::vector<StoredRecord> rows;
        std::uint32_t table = 0;
        std::uint32_t index = 0;
        {
            SQLite::Database db(file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            db.exec("PRAGMA page_size = " + std::to_string(pageSize));
            fillWithEveryKindOfValue(db, pageSize, 300000);
            rows = rowsBySqlite(db, "v");
            table = rootOf(db, "v");
            index = rootOf(db, "v_b");
        }
        std::vector<StoredRecord> entries;
        for (const StoredRecord& row : rows)
            entries.push_back({0, {row.values[1], {.kind = StoredValue::Kind::INTEGER, .integer = row.rowid}}});
        auto sorted = [](std::vector<StoredRecord> records) {
            std::sort(records.begin(), records.end(),
                      [](const auto& a, const auto& b) { return a.values.back().integer < b.values.back().integer; });
            return records;
        };
        for (bool headerDamaged : {false, true}) {
            SCOPED_TRACE(headerDamaged ? "the header damaged" : "the header sound");
            if (headerDamaged)
                orv::testing::damage(file, orv::testing::Damage::BAD_HEADER);
            FilePages pages(bytesOf(file), {});
            EXPECT_EQ(pages.pageSize(), static_cast<std::uint32_t>(pageSize));
            EXPECT_EQ(pages.headerRead(), !headerDamaged);
            const StoredTree schema = pages.readTree(1, TreeKind::TABLE);
            EXPECT_TRUE(schema.whole);
            EXPECT_EQ(schema.records.size(), 2u);
            const StoredTree read = pages.readTree(table, TreeKind::TABLE);
            EXPECT_TRUE(read.whole);
            EXPECT_EQ(byRowid(read.records), rows);
            const StoredTree indexed = pages.readTree(index, TreeKind::INDEX);
            EXPECT_TRUE(indexed.whole);
            EXPECT_EQ(sorted(indexed.records), sorted(entries));
            EXPECT_TRUE(pages.unreachedTrees(TreeKind::TABLE).empty());
            EXPECT_TRUE(pages.unreachedTrees(TreeKind::INDEX).empty());
        }
    }
}

// The log's committed pages stand in for the file's, as SQLite reads them: rows added, changed and deleted since the
// last checkpoint read as committed, those of a transaction still open (its pages already in the log) do not.
TEST(FilePagesTest, theLogsCommittedPagesStandInForTheFiles) {
    orv::testing::TempDir dir;
    const std::filesystem::path file = dir / "w.db";
    const std::filesystem::path copy = dir / "copy.db";
    SQLite::Database db(file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec("PRAGMA journal_mode = WAL");
    db.exec("PRAGMA wal_autocheckpoint = 0");
    db.exec("CREATE TABLE t (x TEXT)");
    db.exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
        "INSERT INTO t SELECT 'before ' || i FROM n");
    db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    db.exec("DELETE FROM t WHERE rowid % 3 = 0");
    db.exec("UPDATE t SET x = 'changed' WHERE rowid % 5 = 0");
    db.exec("INSERT INTO t VALUES ('added')");
    db.exec("PRAGMA cache_size = 1");
    db.exec("BEGIN");
    db.exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
        "INSERT INTO t SELECT 'not committed ' || i FROM n");
    const Bytes fileBytes = bytesOf(file);
    const Bytes logBytes = bytesOf(file.string() + "-wal");
    db.exec("ROLLBACK");
    ASSERT_GT(logBytes.size(), 32u);

    auto write = [](const std::filesystem::path& to, const Bytes& bytes) {
        std::ofstream(to, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    write(copy, fileBytes);
    write(copy.string() + "-wal", logBytes);
    std::vector<StoredRecord> committed;
    std::uint32_t root = 0;
    {
        SQLite::Database reader(copy.string(), SQLite::OPEN_READWRITE);
        committed = rowsBySqlite(reader, "t");
        root = rootOf(reader, "t");
    }
    ASSERT_EQ(committed.size(), 2000u - 666u + 1u);

    FilePages pages(fileBytes, logBytes);
    const StoredTree read = pages.readTree(root, TreeKind::TABLE);
    EXPECT_TRUE(read.whole);
    EXPECT_EQ(byRowid(read.records), committed);
    FilePages withoutTheLog(fileBytes, {});
    EXPECT_EQ(withoutTheLog.readTree(root, TreeKind::TABLE).records.size(), 2000u) << "the checkpointed rows";
}

// A page is one overflow chain's at most: a chain that runs onto a page another row's chain read is not read (its
// row would take the other's bytes), and a file whose every cell runs onto one page that goes on to itself gives
// none of them, having read that page once.
TEST(FilePagesTest, aPageIsReadAsPartOfOneOverflowChainAtMost) {
    orv::testing::TempDir dir;
    const std::filesystem::path file = dir / "o.db";
    std::uint32_t root = 0;
    {
        SQLite::Database db(file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec("PRAGMA page_size = 1024");
        db.exec("CREATE TABLE t (x TEXT)");
        db.exec("INSERT INTO t VALUES (printf('%.3160c', 'a')), (printf('%.3160c', 'b'))");
        root = rootOf(db, "t");
    }
    Bytes bytes = bytesOf(file);
    // Both rows' cells on one leaf, each keeping 103 bytes there; each row's overflow pages (three, each full of its
    // letter after the next one's number), in the order of its chain: the first is the one no other page names.
    auto chainOf = [&](std::uint8_t fill) {
        std::vector<std::uint32_t> chain;
        for (std::uint32_t page = 2; page * 1024 <= bytes.size(); ++page) {
            const auto* data = bytes.data() + (page - 1) * 1024;
            if (std::all_of(data + 4, data + 1024, [&](std::uint8_t b) { return b == fill; }))
                chain.push_back(page);
        }
        auto next = [&](std::uint32_t page) {
            const std::uint8_t* p = bytes.data() + (page - 1) * 1024;
            return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
        };
        std::vector<std::uint32_t> ordered;
        for (std::uint32_t page : chain) {
            if (std::none_of(chain.begin(), chain.end(), [&](std::uint32_t other) { return next(other) == page; }))
                ordered.push_back(page);
        }
        while (ordered.size() < chain.size() &&
               std::find(chain.begin(), chain.end(), next(ordered.back())) != chain.end())
            ordered.push_back(next(ordered.back()));
        return ordered;
    };
    const auto first = chainOf('a');
    const auto second = chainOf('b');
    ASSERT_EQ(first.size(), 3u);
    ASSERT_EQ(second.size(), 3u);
    {
        FilePages sound(bytes, {});
        EXPECT_EQ(sound.readTree(root, TreeKind::TABLE).records.size(), 2u);
    }
    // The second row's chain goes on into the first's.
    std::copy_n(bytes.data() + (first[0] - 1) * 1024, 4, bytes.data() + (second[0] - 1) * 1024);
    FilePages joined(bytes, {});
    const StoredTree read = joined.readTree(root, TreeKind::TABLE);
    EXPECT_FALSE(read.whole);
    ASSERT_EQ(read.records.size(), 1u);
    EXPECT_EQ(read.records[0].rowid, 1);
    EXPECT_EQ(read.records[0].values[0].bytes, std::string(3160, 'a'));

    FilePages crafted(testing::selfLinkedOverflowImage(256 << 10), {});
    const StoredTree schema = crafted.readTree(1, TreeKind::TABLE);
    EXPECT_TRUE(schema.whole);
    EXPECT_TRUE(schema.records.empty());
    const std::vector<FoundTree> leaves = crafted.unreachedTrees(TreeKind::TABLE);
    EXPECT_EQ(leaves.size(), 256u - 2u);
    for (const FoundTree& leaf : leaves) {
        EXPECT_FALSE(leaf.tree.whole) << leaf.root;
        EXPECT_TRUE(leaf.tree.records.empty()) << leaf.root;
    }
}

// Random damage of every kind, one after another on the same bytes, never takes the reader outside them (the
// sanitizers of the test build watch every read) and never makes it give more than the pages hold.
TEST(FilePagesTest, randomDamageNeverTakesTheReaderPastTheBytes) {
    orv::testing::TempDir dir;
    const std::filesystem::path file = dir / "r.db";
    {
        SQLite::Database db(file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec("PRAGMA page_size = 1024");
        fillWithEveryKindOfValue(db, 1024, 10000);
    }
    const Bytes sound = bytesOf(file);
    std::mt19937 random(20261218);
    auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        Bytes bytes = sound;
        for (int damage = 0, damages = 1 + static_cast<int>(below(3)); damage < damages; ++damage) {
            switch (below(5)) {
                case 0:  // a page of random bytes
                    if (bytes.size() < 1024)
                        break;
                    for (std::size_t at = below(bytes.size() / 1024) * 1024, end = at + 1024; at < end; ++at)
                        bytes[at] = static_cast<std::uint8_t>(random());
                    break;
                case 1:  // bytes here and there
                    for (int i = 0; i < 40; ++i)
                        bytes[below(bytes.size())] = static_cast<std::uint8_t>(random());
                    break;
                case 2:  // a run of bytes copied from elsewhere in the file
                {
                    if (bytes.size() <= 200)
                        break;
                    const std::size_t from = below(std::min(bytes.size(), sound.size()) - 200);
                    const std::size_t to = below(bytes.size() - 200);
                    std::copy_n(sound.begin() + static_cast<std::ptrdiff_t>(from), 200,
                                bytes.begin() + static_cast<std::ptrdiff_t>(to));
                    break;
                }
                case 3:  // the header
                    for (std::size_t at = 0; at < 100; ++at)
                        bytes[at] = static_cast<std::uint8_t>(random());
                    break;
                default:  // cut short anywhere
                    bytes.resize(1 + below(bytes.size()));
                    break;
            }
        }
        FilePages pages(bytes, {});
        ASSERT_LE(std::uint64_t{pages.pageCount()} * pages.pageSize(), bytes.size());
        std::uint64_t held = 0;
        const StoredTree schema = pages.readTree(1, TreeKind::TABLE);
        for (const StoredRecord& object : schema.records) {
            if (object.values.size() == 5 && object.values[3].kind == StoredValue::Kind::INTEGER &&
                object.values[3].integer > 0 && object.values[3].integer <= 0xffffffff) {
                const auto root = static_cast<std::uint32_t>(object.values[3].integer);
                held += pages.readTree(root, TreeKind::TABLE).records.size();
                held += pages.readTree(root, TreeKind::INDEX).records.size();
            }
        }
        for (TreeKind kind : {TreeKind::TABLE, TreeKind::INDEX}) {
            for (const FoundTree& found : pages.unreachedTrees(kind))
                held += found.tree.records.size();
        }
        // No more records than the bytes hold cell offsets.
        EXPECT_LE(held, bytes.size() / 2);
    }
}

}  // namespace
}  // namespace orv::core::database
