// Design note. A mend runs in four steps: the copy aside (the damaged file and its "-wal", each written to a ".part"
// and renamed into place, so a copy is whole or absent, under a name no earlier copy has), the reading of the copy,
// the new file, and its rename over the damaged one. The copy is opened read-only, so reading it writes nothing
// into it either.
//
// The reading has two passes. The first asks SQLite for each table in the order of its rowids from a rowid on, one
// row at a time. A step that fails (a page that does not read) ends that run: the reading jumps past the rowid that
// failed, by 1, 2, 4 ... rowids, until a read from there succeeds, then halves its way back to the lowest rowid
// from which a read succeeds (the first one past the damaged page), and goes on row by row from there; it ends
// when the jump passes the largest rowid (or, when even that does not read, the largest there can be).
//
// A table the first pass could not read whole is read again from the pages themselves (FilePages), which reads
// past a damaged header or interior page: its b-tree from the root the schema table gives, then the trees no root
// reached (pages their interior pages link, or a leaf alone) that only it can own, then the rows only its indexes
// still hold. A tree is told from the others by the shape of its records, then by that of its ids (a track's id
// has a shape no game's has), and where the schema table itself is lost, by its root: a file the app makes has its
// tables at the roots its schema gives them, as the new file has them. A table found whole at its root counts as
// all kept. A row
// rebuilt from an index takes the indexed columns from there; for the others, what stands in is said per column
// in layouts(). Rows come into the new file under their own rowids, the first read of a rowid kept; every value is
// bound, never put into the SQL. A table counts as all kept when one of the reads saw its whole b-tree, or an index
// of it read whole lists no rowid the new file lacks, and no row needed a value standing in.
#include "core/database/UserDatabaseMend.hpp"

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "core/database/FilePages.hpp"

namespace orv::core::database {

namespace {

constexpr std::uint64_t MAX_COPIED_BYTES = std::uint64_t{1} << 34;

// How a column's value is stored in a record.
enum class Stored {
    ROWID,  // the rowid under another name, stored as NULL
    TEXT,
    INTEGER,
};

// What stands in for a column's value in a row that only an index still holds, when no index holds the column.
enum class Unread {
    REQUIRED,        // nothing: the row is not kept
    THE_ROW_BEFORE,  // the value of the kept row of the next lower rowid (else of the next higher one, else 0)
    ZERO,
    THE_ROWID,
};

// The shape of the ids a text column holds: a track's id is 16 lower-case hex digits, ':' and its subsong's number;
// a game's never has that shape ("local-" and 16 hex digits, or the id its manifest gives).
enum class Id { NONE, GAME, TRACK };

struct Column {
    const char* name;
    const char* insteadOf;  // read this one when the file's table lacks the column (nullptr: none)
    Stored stored;
    Unread unread;
    Id id = Id::NONE;
};

// An index of the table, and the column of the layout it holds.
struct IndexLayout {
    const char* name;
    std::size_t column;
};

// One table as the mend reads and writes it: its columns in the current schema and its indexes.
struct TableLayout {
    UserTable table;
    const char* name;
    std::vector<Column> columns;
    std::vector<IndexLayout> indexes;
};

const std::vector<TableLayout>& layouts() {
    // A favorite's row is written once, when it is added, so rowids grow with the time added: the time of the row
    // before keeps a rebuilt favorite about where it stood in its list. A play rewrites its row's time, so rowids
    // say nothing of it: a rebuilt play is the oldest (the first a trim drops). Positions begin as the entry ids
    // and moves only trade them, so the entry id keeps a rebuilt entry near its place; before the playlist had
    // positions, its order was that of the entry ids.
    static const std::vector<TableLayout> tables = {
        {UserTable::FAVORITE_GAMES,
         "favorite_game",
         {{"gameId", nullptr, Stored::TEXT, Unread::REQUIRED, Id::GAME},
          {"addedAtMs", nullptr, Stored::INTEGER, Unread::THE_ROW_BEFORE}},
         {{"sqlite_autoindex_favorite_game_1", 0}}},
        {UserTable::FAVORITE_TRACKS,
         "favorite_track",
         {{"trackId", nullptr, Stored::TEXT, Unread::REQUIRED, Id::TRACK},
          {"addedAtMs", nullptr, Stored::INTEGER, Unread::THE_ROW_BEFORE}},
         {{"sqlite_autoindex_favorite_track_1", 0}}},
        {UserTable::PLAY_HISTORY,
         "played_track",
         {{"trackId", nullptr, Stored::TEXT, Unread::REQUIRED, Id::TRACK},
          {"playedAtMs", nullptr, Stored::INTEGER, Unread::ZERO}},
         {{"sqlite_autoindex_played_track_1", 0}}},
        {UserTable::PLAYLIST,
         "playlist_track",
         {{"entryId", nullptr, Stored::ROWID, Unread::THE_ROWID},
          {"trackId", nullptr, Stored::TEXT, Unread::REQUIRED, Id::TRACK},
          {"position", "entryId", Stored::INTEGER, Unread::THE_ROWID}},
         {{"index_playlist_track_trackId", 1}, {"index_playlist_track_position", 2}}},
    };
    return tables;
}

bool hasRowidColumn(const TableLayout& layout) {
    for (const Column& column : layout.columns) {
        if (column.stored == Stored::ROWID)
            return true;
    }
    return false;
}

std::string quoted(const std::string& name) {
    std::string out = "\"";
    for (char c : name)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

void copyFile(platform::files::FileSystem& files, const std::vector<std::uint8_t>& bytes,
              const std::filesystem::path& to) {
    const std::filesystem::path part = to.string() + ".part";
    files.write(part, bytes, platform::files::WriteSync::FSYNC);
    files.atomicMove(part, to);
}

// The damaged file and its write-ahead log, as copied aside.
struct DamagedCopy {
    std::filesystem::path path;
    std::vector<std::uint8_t> file;
    std::vector<std::uint8_t> log;  // empty when there was none
};

// "<path>.damaged", or when an earlier mend left that (or its log), "<path>.damaged-2", "-3" ...: a copy never
// takes the place of an earlier one, which may hold what its mend could not keep.
std::filesystem::path freeCopyName(platform::files::FileSystem& files, const std::filesystem::path& path) {
    for (int n = 1;; ++n) {
        const std::filesystem::path copy = path.string() + ".damaged" + (n == 1 ? "" : "-" + std::to_string(n));
        if (!files.metadata(copy) && !files.metadata(copy.string() + "-wal"))
            return copy;
    }
}

// Copies the damaged file and its write-ahead log aside, byte for byte; a log that is not there or holds nothing
// leaves none beside the copy.
DamagedCopy copyAside(platform::files::FileSystem& files, const std::filesystem::path& path) {
    DamagedCopy copy{freeCopyName(files, path), files.read(path, MAX_COPIED_BYTES), {}};
    const std::filesystem::path log = path.string() + "-wal";
    copyFile(files, copy.file, copy.path);
    if (files.metadata(log))
        copy.log = files.read(log, MAX_COPIED_BYTES);
    if (!copy.log.empty())
        copyFile(files, copy.log, copy.path.string() + "-wal");
    files.remove(copy.path.string() + "-shm");
    return copy;
}

// The root page of each table and index of the file, by name.
std::map<std::string, std::uint32_t> rootsOf(Connection& connection) {
    std::map<std::string, std::uint32_t> roots;
    SQLite::Statement select(connection, "SELECT name, rootpage FROM sqlite_schema WHERE rootpage > 0");
    while (select.executeStep())
        roots[select.getColumn(0).getString()] = static_cast<std::uint32_t>(select.getColumn(1).getInt64());
    return roots;
}

// The columns the damaged file's table has, or none when it cannot say (its schema does not read).
std::optional<std::set<std::string>> columnsOf(Connection& damaged, const char* table) {
    try {
        std::set<std::string> columns;
        SQLite::Statement info(damaged, "SELECT name FROM pragma_table_info(?)");
        info.bind(1, table);
        while (info.executeStep())
            columns.insert(info.getColumn(0).getString());
        return columns;
    } catch (const SQLite::Exception&) {
        return std::nullopt;
    }
}

std::int64_t largestRowid(Connection& damaged, const std::string& table) {
    try {
        SQLite::Statement largest(damaged, "SELECT max(rowid) FROM " + table);
        if (largest.executeStep() && !largest.getColumn(0).isNull())
            return largest.getColumn(0).getInt64();
        return std::numeric_limits<std::int64_t>::min();
    } catch (const SQLite::Exception&) {
        return std::numeric_limits<std::int64_t>::max();
    }
}

// The value as it was read, of its own type.
void bindAsRead(SQLite::Statement& statement, int index, const SQLite::Column& value) {
    if (value.isInteger()) {
        statement.bind(index, value.getInt64());
    } else if (value.isFloat()) {
        statement.bind(index, value.getDouble());
    } else if (value.isText()) {
        statement.bind(index, value.getString());
    } else if (value.isBlob()) {
        statement.bind(index, value.getBlob(), value.getBytes());
    } else {
        statement.bind(index);
    }
}

void bindStored(SQLite::Statement& statement, int index, const StoredValue& value) {
    switch (value.kind) {
        case StoredValue::Kind::INTEGER:
            statement.bind(index, value.integer);
            return;
        case StoredValue::Kind::REAL:
            statement.bind(index, value.real);
            return;
        case StoredValue::Kind::TEXT:
            statement.bind(index, value.bytes);
            return;
        case StoredValue::Kind::BLOB:
            statement.bind(index, value.bytes.data(), static_cast<int>(value.bytes.size()));
            return;
        case StoredValue::Kind::NUL:
            break;
    }
    statement.bind(index);
}

// Puts rows into one table of the new file under their own rowids; a rowid or key it holds already, or a row its
// schema refuses (a damaged value: no id, no time), is not kept.
class TableWriter {
  public:
    TableWriter(Connection& target, const TableLayout& layout)
        : withRowid_(!hasRowidColumn(layout)),
          insert_(target, insertSql(layout)),
          has_(target, "SELECT 1 FROM " + quoted(layout.name) + " WHERE rowid = ?") {}

    // `bind` binds the columns' values from 1 on, in the layout's order.
    template <typename Bind>
    bool put(std::int64_t rowid, Bind bind) {
        int next = 1;
        if (withRowid_)
            insert_.bind(next++, rowid);
        bind(insert_, next);
        bool kept = false;
        try {
            kept = insert_.exec() > 0;
        } catch (const SQLite::Exception&) {
        }
        insert_.reset();
        insert_.clearBindings();
        kept_ += kept ? 1 : 0;
        return kept;
    }

    bool holds(std::int64_t rowid) {
        has_.bind(1, rowid);
        const bool found = has_.executeStep();
        has_.reset();
        return found;
    }

    std::int64_t kept() const { return kept_; }

  private:
    static std::string insertSql(const TableLayout& layout) {
        std::string names = hasRowidColumn(layout) ? "" : "rowid";
        std::string values = hasRowidColumn(layout) ? "" : "?";
        for (const Column& column : layout.columns) {
            names += (names.empty() ? "" : ", ") + quoted(column.name);
            values += values.empty() ? "?" : ", ?";
        }
        return "INSERT OR IGNORE INTO " + quoted(layout.name) + " (" + names + ") VALUES (" + values + ")";
    }

    bool withRowid_;
    SQLite::Statement insert_;
    SQLite::Statement has_;
    std::int64_t kept_ = 0;
};

// Reads what SQLite still reads of one table into the writer; false when some of it did not read.
bool readThroughSqlite(Connection& damaged, const TableLayout& layout, TableWriter& writer) {
    const auto present = columnsOf(damaged, layout.name);
    if (!present)
        return false;
    if (present->empty())
        return true;  // the file had no such table
    std::string select = "SELECT rowid";
    for (const Column& column : layout.columns) {
        const char* name = column.name;
        if (!present->contains(name) && column.insteadOf && present->contains(column.insteadOf))
            name = column.insteadOf;
        select += present->contains(name) ? ", " + quoted(name) : std::string(", NULL");
    }
    const std::string table = quoted(layout.name);
    select += " FROM " + table + " NOT INDEXED WHERE rowid >= ? ORDER BY rowid";
    const int columns = static_cast<int>(layout.columns.size());
    auto readsFrom = [&](std::int64_t rowid) {
        try {
            SQLite::Statement probe(damaged, select);
            probe.bind(1, rowid);
            probe.executeStep();
            return true;
        } catch (const SQLite::Exception&) {
            return false;
        }
    };

    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int64_t>::max();
    // Rowids apart and rowids on, without overflow.
    auto distance = [](std::int64_t low, std::int64_t high) {
        return static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low);
    };
    auto past = [](std::int64_t rowid, std::uint64_t by) {
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(rowid) + by);
    };
    bool whole = true;
    std::optional<std::int64_t> largest;
    std::int64_t from = lowest;
    for (;;) {
        std::int64_t failedAt = from;
        try {
            SQLite::Statement rows(damaged, select);
            rows.bind(1, from);
            while (rows.executeStep()) {
                const std::int64_t rowid = rows.getColumn(0).getInt64();
                failedAt = rowid == highest ? highest : rowid + 1;
                writer.put(rowid, [&](SQLite::Statement& into, int first) {
                    for (int i = 1; i <= columns; ++i)
                        bindAsRead(into, first + i - 1, rows.getColumn(i));
                });
                if (rowid == highest)
                    return whole;
            }
            return whole;
        } catch (const SQLite::Exception&) {
            whole = false;
        }
        if (!largest)
            largest = largestRowid(damaged, table);
        // Jump past the part that does not read, further each time, until a read from there works; then back to
        // the lowest rowid a read works from, between the last jump that failed and the one that worked.
        std::int64_t failed = failedAt;
        std::uint64_t jump = 1;
        for (;;) {
            if (failed >= *largest || distance(failed, highest) < jump)
                return whole;
            const std::int64_t next = past(failed, jump);
            jump = jump > distance(lowest, highest) / 2 ? distance(lowest, highest) : jump * 2;
            if (readsFrom(next)) {
                from = next;
                break;
            }
            failed = next;
        }
        while (distance(failed, from) > 1) {
            const std::int64_t middle = past(failed, distance(failed, from) / 2);
            if (readsFrom(middle)) {
                from = middle;
            } else {
                failed = middle;
            }
        }
    }
}

bool accepts(const Column& column, const StoredValue& value, std::int64_t rowid) {
    switch (column.stored) {
        case Stored::ROWID:
            return value.kind == StoredValue::Kind::NUL ||
                   (value.kind == StoredValue::Kind::INTEGER && value.integer == rowid);
        case Stored::TEXT:
            return value.kind == StoredValue::Kind::TEXT;
        case Stored::INTEGER:
            return value.kind == StoredValue::Kind::INTEGER;
    }
    return false;
}

// Whether the record is a row of the table: its values of the columns' types, in their order; with `full`, one
// for every column, else at least one for every column that has none to read instead (an older file's row).
bool isRowOf(const TableLayout& layout, const StoredRecord& record, bool full) {
    std::size_t least = 0;
    for (const Column& column : layout.columns)
        least += column.insteadOf ? 0 : 1;
    if (record.values.size() > layout.columns.size() || record.values.size() < (full ? layout.columns.size() : least))
        return false;
    for (std::size_t i = 0; i < record.values.size(); ++i) {
        if (!accepts(layout.columns[i], record.values[i], record.rowid))
            return false;
    }
    return true;
}

// Whether the record is an entry of the index: the column's value, then an integer rowid.
bool isEntryOf(const TableLayout& layout, const IndexLayout& index, const StoredRecord& record) {
    return record.values.size() == 2 && record.values[1].kind == StoredValue::Kind::INTEGER &&
           accepts(layout.columns[index.column], record.values[0], record.values[1].integer);
}

bool isTrackId(const std::string& id) {
    constexpr std::size_t HEX = 16;
    if (id.size() < HEX + 2 || id[HEX] != ':')
        return false;
    for (std::size_t i = 0; i < id.size(); ++i) {
        const char c = id[i];
        const bool fits =
            i < HEX ? (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') : i == HEX || (c >= '0' && c <= '9');
        if (!fits)
            return false;
    }
    return true;
}

// Whether a value of the column has the shape of the ids the column holds.
bool hasIdShape(const Column& column, const StoredValue& value) {
    if (column.id == Id::NONE || value.kind != StoredValue::Kind::TEXT)
        return true;
    return isTrackId(value.bytes) == (column.id == Id::TRACK);
}

// What the pages of the damaged file hold of one b-tree of ours.
struct PagedTree {
    bool named = false;  // the schema table names it
    StoredTree tree;     // as read from the root the schema table gives
    // The schema table lost: the tree was found, whole, at the root that a file made anew gives it.
    bool foundWhole = false;
    std::vector<StoredRecord> unreached;  // records of trees no root reached that only this one can own
};

// What the pages of the damaged file hold of one table.
struct PagedTable : PagedTree {
    bool absent = false;             // the schema table, read whole, does not name it: the file had no such table
    std::vector<PagedTree> indexes;  // in the layout's order
};

// One of our b-trees that a tree the schema table does not reach may be part of.
struct Owner {
    std::size_t table;
    std::optional<std::size_t> index;
    PagedTree* paged;

    // Whether the record has the shape of the tree's (the columns' types), and `ids` too (its ids' shape).
    bool fits(const StoredRecord& record, bool ids) const {
        const TableLayout& layout = layouts()[table];
        if (!index) {
            if (!isRowOf(layout, record, true))
                return false;
            for (std::size_t i = 0; ids && i < record.values.size(); ++i) {
                if (!hasIdShape(layout.columns[i], record.values[i]))
                    return false;
            }
            return true;
        }
        const IndexLayout& entry = layout.indexes[*index];
        return isEntryOf(layout, entry, record) && (!ids || hasIdShape(layout.columns[entry.column], record.values[0]));
    }
};

// Gives each tree no root reached to the one damaged tree of ours that can own it: of those whose records have its
// records' shape (and their ids' shape, where that leaves any), the one whose root it is in a file made anew when
// the schema table is lost, else the only one. A tree found whole at its own root stands for all of its tree.
void giveUnreached(const std::vector<FoundTree>& found, std::vector<Owner> owners, bool schemaLost,
                   const std::map<std::string, std::uint32_t>& newRoots) {
    std::set<std::uint32_t> othersRoots;
    std::map<PagedTree*, std::uint32_t> ownRoots;
    for (const auto& [name, root] : newRoots)
        othersRoots.insert(root);
    for (const Owner& owner : owners) {
        const TableLayout& layout = layouts()[owner.table];
        const auto root = newRoots.find(owner.index ? layout.indexes[*owner.index].name : layout.name);
        if (root != newRoots.end()) {
            ownRoots[owner.paged] = root->second;
            othersRoots.erase(root->second);
        }
    }
    std::map<PagedTree*, std::vector<const FoundTree*>> given;
    for (const FoundTree& tree : found) {
        if (schemaLost && othersRoots.contains(tree.root))
            continue;  // the root of a tree not ours (the rowids' sequence, the schema's identity)
        std::vector<const Owner*> fitting;
        std::vector<const Owner*> withIds;
        for (const Owner& owner : owners) {
            auto all = [&](bool ids) {
                return std::all_of(tree.tree.records.begin(), tree.tree.records.end(),
                                   [&](const StoredRecord& record) { return owner.fits(record, ids); });
            };
            if (all(false))
                fitting.push_back(&owner);
            if (all(true))
                withIds.push_back(&owner);
        }
        const std::vector<const Owner*>& among = withIds.empty() ? fitting : withIds;
        const Owner* owner = among.size() == 1 ? among.front() : nullptr;
        for (const Owner* candidate : among) {
            const auto root = ownRoots.find(candidate->paged);
            if (schemaLost && root != ownRoots.end() && root->second == tree.root) {
                owner = candidate;
                owner->paged->foundWhole = tree.tree.whole;
            }
        }
        if (owner)
            given[owner->paged].push_back(&tree);
    }
    for (auto& [paged, trees] : given) {
        for (const FoundTree* tree : trees) {
            if (!paged->foundWhole || ownRoots[paged] == tree->root)
                paged->unreached.insert(paged->unreached.end(), tree->tree.records.begin(), tree->tree.records.end());
        }
    }
}

// Reads the pages of the damaged file table by table: the b-trees the schema table names, then the trees no root
// reached, each given to the one damaged tree of ours that can own it, and left when another damaged tree could
// own it as well. `newRoots`: the root page of each tree in a file made anew, by name.
std::vector<PagedTable> readPages(FilePages& pages, const std::map<std::string, std::uint32_t>& newRoots) {
    const std::vector<TableLayout>& tables = layouts();
    std::vector<PagedTable> read(tables.size());
    for (std::size_t t = 0; t < tables.size(); ++t)
        read[t].indexes.resize(tables[t].indexes.size());
    const StoredTree schema = pages.readTree(1, TreeKind::TABLE);
    bool othersDamaged = false;
    for (const StoredRecord& object : schema.records) {
        const auto& v = object.values;
        if (v.size() != 5 || v[0].kind != StoredValue::Kind::TEXT || v[1].kind != StoredValue::Kind::TEXT ||
            v[3].kind != StoredValue::Kind::INTEGER || v[3].integer <= 0 || v[3].integer > 0xffffffff)
            continue;
        const bool isIndex = v[0].bytes == "index";
        if (!isIndex && v[0].bytes != "table")
            continue;
        const StoredTree tree =
            pages.readTree(static_cast<std::uint32_t>(v[3].integer), isIndex ? TreeKind::INDEX : TreeKind::TABLE);
        bool ours = false;
        for (std::size_t t = 0; t < tables.size(); ++t) {
            if (!isIndex && v[1].bytes == tables[t].name && !read[t].named) {
                read[t].named = ours = true;
                read[t].tree = tree;
            }
            for (std::size_t i = 0; isIndex && i < tables[t].indexes.size(); ++i) {
                if (v[1].bytes == tables[t].indexes[i].name && !read[t].indexes[i].named) {
                    read[t].indexes[i].named = ours = true;
                    read[t].indexes[i].tree = tree;
                }
            }
        }
        othersDamaged = othersDamaged || (!ours && !tree.whole);
    }
    for (PagedTable& table : read)
        table.absent = schema.whole && !table.named;
    if (othersDamaged)
        return read;  // a tree no root reached may be theirs as well as ours
    // Where the schema table is damaged, a tree it does not name may be any of ours.
    auto mayOwn = [&](const PagedTree& tree) { return tree.named ? !tree.tree.whole : !schema.whole; };
    std::vector<Owner> tableOwners;
    std::vector<Owner> indexOwners;
    for (std::size_t t = 0; t < tables.size(); ++t) {
        if (mayOwn(read[t]))
            tableOwners.push_back({t, std::nullopt, &read[t]});
        for (std::size_t i = 0; i < tables[t].indexes.size(); ++i) {
            if (mayOwn(read[t].indexes[i]))
                indexOwners.push_back({t, i, &read[t].indexes[i]});
        }
    }
    giveUnreached(pages.unreachedTrees(TreeKind::TABLE), std::move(tableOwners), !schema.whole, newRoots);
    giveUnreached(pages.unreachedTrees(TreeKind::INDEX), std::move(indexOwners), !schema.whole, newRoots);
    return read;
}

// The value standing in for an unread column of a row rebuilt from an index.
StoredValue standIn(Connection& target, const TableLayout& layout, const Column& column, std::int64_t rowid) {
    StoredValue value{.kind = StoredValue::Kind::INTEGER};
    if (column.unread == Unread::THE_ROWID) {
        value.integer = rowid;
    } else if (column.unread == Unread::THE_ROW_BEFORE) {
        const std::string from = "SELECT " + quoted(column.name) + " FROM " + quoted(layout.name);
        for (const char* near :
             {" WHERE rowid < ? ORDER BY rowid DESC LIMIT 1", " WHERE rowid > ? ORDER BY rowid LIMIT 1"}) {
            SQLite::Statement neighbour(target, from + near);
            neighbour.bind(1, rowid);
            if (neighbour.executeStep()) {
                value.integer = neighbour.getColumn(0).getInt64();
                break;
            }
        }
    }
    return value;
}

// Carries what the pages hold of a table that SQLite could not read whole into the writer; whether all of it
// was kept.
bool keepFromPages(Connection& target, const TableLayout& layout, const PagedTable& paged, TableWriter& writer) {
    auto putRecord = [&](const StoredRecord& record) {
        if (!isRowOf(layout, record, false))
            return;
        writer.put(record.rowid, [&](SQLite::Statement& into, int first) {
            for (std::size_t i = 0; i < layout.columns.size(); ++i) {
                const int at = first + static_cast<int>(i);
                if (layout.columns[i].stored == Stored::ROWID) {
                    into.bind(at, record.rowid);
                } else if (i < record.values.size()) {
                    bindStored(into, at, record.values[i]);
                } else {
                    into.bind(at, record.rowid);  // a column an older file lacks: read in place of its entry id
                }
            }
        });
    };
    for (const StoredRecord& record : paged.tree.records)
        putRecord(record);
    for (const StoredRecord& record : paged.unreached)
        putRecord(record);

    // rowid -> per column, what an index holds of it
    std::map<std::int64_t, std::vector<std::optional<StoredValue>>> indexed;
    for (std::size_t i = 0; i < layout.indexes.size(); ++i) {
        const IndexLayout& index = layout.indexes[i];
        for (const auto* records : {&paged.indexes[i].tree.records, &paged.indexes[i].unreached}) {
            for (const StoredRecord& entry : *records) {
                if (!isEntryOf(layout, index, entry))
                    continue;
                auto& columns = indexed[entry.values[1].integer];
                columns.resize(layout.columns.size());
                if (!columns[index.column])
                    columns[index.column] = entry.values[0];
            }
        }
    }
    bool stoodIn = false;
    for (const auto& [rowid, columns] : indexed) {
        if (writer.holds(rowid))
            continue;
        std::vector<StoredValue> values(layout.columns.size());
        bool complete = true;
        bool guessed = false;
        for (std::size_t i = 0; i < layout.columns.size() && complete; ++i) {
            const Column& column = layout.columns[i];
            if (column.stored == Stored::ROWID) {
                values[i] = StoredValue{.kind = StoredValue::Kind::INTEGER, .integer = rowid};
            } else if (columns[i]) {
                values[i] = *columns[i];
            } else if (column.unread == Unread::REQUIRED) {
                complete = false;
            } else {
                values[i] = standIn(target, layout, column, rowid);
                guessed = true;
            }
        }
        if (!complete)
            continue;
        const bool kept = writer.put(rowid, [&](SQLite::Statement& into, int first) {
            for (std::size_t i = 0; i < values.size(); ++i)
                bindStored(into, first + static_cast<int>(i), values[i]);
        });
        stoodIn = stoodIn || (kept && guessed);
    }

    if (stoodIn)
        return false;
    if (paged.absent || (paged.named && paged.tree.whole) || paged.foundWhole)
        return true;
    for (std::size_t i = 0; i < layout.indexes.size(); ++i) {
        const PagedTree& index = paged.indexes[i];
        const bool indexWhole = (index.named && index.tree.whole) || index.foundWhole;
        if (!indexWhole)
            continue;
        bool listed = true;
        for (const StoredRecord& entry : index.named ? index.tree.records : index.unreached)
            listed = listed && isEntryOf(layout, layout.indexes[i], entry) && writer.holds(entry.values[1].integer);
        if (listed)
            return true;
    }
    return false;
}

}  // namespace

std::string describeMend(const UserDatabaseMend& mend) {
    static const std::map<UserTable, const char*> names = {
        {UserTable::FAVORITE_GAMES, "favorite games"},
        {UserTable::FAVORITE_TRACKS, "favorite tracks"},
        {UserTable::PLAY_HISTORY, "play history"},
        {UserTable::PLAYLIST, "playlist"},
    };
    std::string kinds;
    for (std::size_t i = 0; i < mend.notAllKept.size(); ++i) {
        kinds += i == 0 ? "" : i + 1 == mend.notAllKept.size() ? " and the " : ", the ";
        kinds += names.at(mend.notAllKept[i]);
    }
    return "The user's database was damaged and is mended: " + std::to_string(mend.rowsKept) + " rows kept, " +
           (kinds.empty() ? std::string("every one that it held") : "not all of the " + kinds) +
           "; the damaged file is kept at " + mend.damagedCopy.string();
}

UserDatabaseMend mendUserDatabase(platform::files::FileSystem& files, const std::filesystem::path& path,
                                  const std::function<void(Connection&)>& createSchema) {
    UserDatabaseMend mend;
    DamagedCopy copy = copyAside(files, path);
    mend.damagedCopy = copy.path;

    const std::filesystem::path fresh = path.string() + ".new";
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        files.remove(fresh.string() + suffix);
    {
        Connection target(fresh.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        target.exec("BEGIN EXCLUSIVE");
        try {
            createSchema(target);
            std::optional<Connection> damaged;
            try {
                damaged.emplace(copy.path.string(), SQLite::OPEN_READONLY);
                // A file cut short (fewer pages than its header counts) reads only so; nothing is written here.
                damaged->exec("PRAGMA writable_schema = ON");
            } catch (const SQLite::Exception&) {
                damaged.reset();
            }
            const std::vector<TableLayout>& tables = layouts();
            std::vector<std::unique_ptr<TableWriter>> writers;
            std::vector<bool> whole;
            for (const TableLayout& layout : tables) {
                writers.push_back(std::make_unique<TableWriter>(target, layout));
                whole.push_back(damaged && readThroughSqlite(*damaged, layout, *writers.back()));
            }
            damaged.reset();
            // Reading the copy through SQLite may have left its shared memory, and an empty log, beside it.
            files.remove(copy.path.string() + "-shm");
            if (copy.log.empty())
                files.remove(copy.path.string() + "-wal");
            if (std::find(whole.begin(), whole.end(), false) != whole.end()) {
                // The copy's bytes go to the reader: the file is held once.
                FilePages pages(std::move(copy.file), copy.log);
                const std::vector<PagedTable> paged = readPages(pages, rootsOf(target));
                for (std::size_t t = 0; t < tables.size(); ++t) {
                    if (!whole[t])
                        whole[t] = keepFromPages(target, tables[t], paged[t], *writers[t]);
                }
            }
            for (std::size_t t = 0; t < tables.size(); ++t) {
                mend.rowsKept += writers[t]->kept();
                if (!whole[t])
                    mend.notAllKept.push_back(tables[t].table);
            }
            writers.clear();
            target.exec("COMMIT");
        } catch (...) {
            rollbackIfOpen(target);
            throw;
        }
    }
    // The damaged file's log must not be taken for the new file's.
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        files.remove(path.string() + suffix);
    files.atomicMove(fresh, path);
    return mend;
}

}  // namespace orv::core::database
