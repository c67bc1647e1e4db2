// Design note. A mend runs in four steps: the copy aside (the damaged file and its "-wal", each written to a ".part"
// and renamed into place, so a copy is whole or absent), the reading of the copy, the new file, and its rename over
// the damaged one. The copy is opened read-only, so reading it writes nothing into it either.
//
// Each table is read in the order of its rowids from a rowid on, one row at a time. A step that fails (a page that
// does not read) ends that run: the reading jumps past the rowid that failed, by 1, 2, 4 ... rowids, until a read
// from there succeeds (and goes on row by row) or the jump passes the largest rowid (or, when even that does not
// read, the largest there can be). Rows are so kept up to the damaged part and again after it; what lies on the
// damaged pages is lost, and the table counts as not all kept.
#include "core/database/UserDatabaseMend.hpp"

#include <SQLiteCpp/Statement.h>

#include <limits>
#include <optional>
#include <set>
#include <string>

namespace orv::core::database {

namespace {

constexpr std::uint64_t MAX_COPIED_BYTES = std::uint64_t{1} << 34;

// One table as the mend reads and writes it: its columns in the current schema, and for a column an older file
// may lack, the one read in its place.
struct TableLayout {
    UserTable table;
    const char* name;
    std::vector<const char*> columns;
    std::vector<const char*> insteadOf;  // per column: read this one when the column is missing (nullptr: none)
};

const std::vector<TableLayout>& layouts() {
    static const std::vector<TableLayout> tables = {
        {UserTable::FAVORITE_GAMES, "favorite_game", {"gameId", "addedAtMs"}, {nullptr, nullptr}},
        {UserTable::FAVORITE_TRACKS, "favorite_track", {"trackId", "addedAtMs"}, {nullptr, nullptr}},
        {UserTable::PLAY_HISTORY, "played_track", {"trackId", "playedAtMs"}, {nullptr, nullptr}},
        // Before the playlist had positions, its order was that of the entry ids.
        {UserTable::PLAYLIST, "playlist_track", {"entryId", "trackId", "position"}, {nullptr, nullptr, "entryId"}},
    };
    return tables;
}

std::string quoted(const std::string& name) {
    std::string out = "\"";
    for (char c : name)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

void copyFile(platform::files::FileSystem& files, const std::filesystem::path& from, const std::filesystem::path& to) {
    const std::vector<std::uint8_t> bytes = files.read(from, MAX_COPIED_BYTES);
    const std::filesystem::path part = to.string() + ".part";
    files.write(part, bytes, platform::files::WriteSync::FSYNC);
    files.atomicMove(part, to);
}

// Copies the damaged file and its write-ahead log aside; a log that is not there leaves none beside the copy.
std::filesystem::path copyAside(platform::files::FileSystem& files, const std::filesystem::path& path) {
    const std::filesystem::path copy = path.string() + ".damaged";
    const std::filesystem::path log = path.string() + "-wal";
    const std::filesystem::path copyLog = copy.string() + "-wal";
    copyFile(files, path, copy);
    if (files.metadata(log)) {
        copyFile(files, log, copyLog);
    } else if (files.metadata(copyLog)) {
        files.remove(copyLog);
    }
    files.remove(copy.string() + "-shm");
    return copy;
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

struct TableRead {
    std::int64_t kept = 0;
    bool notAllKept = false;
};

// Reads what still reads of one table, handing each row (the rowid, then its values in the layout's order) to `keep`,
// which tells whether it was kept.
TableRead readTable(Connection& damaged, const TableLayout& layout,
                    const std::function<bool(SQLite::Statement&)>& keep) {
    TableRead result;
    const auto present = columnsOf(damaged, layout.name);
    if (!present) {
        result.notAllKept = true;
        return result;
    }
    if (present->empty())
        return result;  // the file had no such table
    std::string select = "SELECT rowid";
    for (std::size_t i = 0; i < layout.columns.size(); ++i) {
        const char* column = layout.columns[i];
        if (!present->contains(column) && layout.insteadOf[i] && present->contains(layout.insteadOf[i]))
            column = layout.insteadOf[i];
        select += present->contains(column) ? ", " + quoted(column) : std::string(", NULL");
    }
    const std::string table = quoted(layout.name);
    select += " FROM " + table + " NOT INDEXED WHERE rowid >= ? ORDER BY rowid";

    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int64_t>::max();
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
                if (keep(rows))
                    ++result.kept;
                if (rowid == highest)
                    return result;
            }
            return result;
        } catch (const SQLite::Exception&) {
            result.notAllKept = true;
        }
        if (!largest)
            largest = largestRowid(damaged, table);
        // Jump past the part that does not read, further each time, until a read from there works.
        std::int64_t jump = 1;
        bool found = false;
        while (!found) {
            if (failedAt >= *largest || highest - failedAt < jump)
                return result;
            failedAt += jump;
            jump = jump > highest / 2 ? highest : jump * 2;
            try {
                SQLite::Statement probe(damaged, select);
                probe.bind(1, failedAt);
                probe.executeStep();
                found = true;
            } catch (const SQLite::Exception&) {
            }
        }
        from = failedAt;
    }
}

}  // namespace

bool failsQuickCheck(Connection& connection) {
    try {
        SQLite::Statement check(connection, "PRAGMA quick_check(1)");
        return !check.executeStep() || check.getColumn(0).getString() != "ok";
    } catch (const SQLite::Exception& error) {
        if (isDamagedFileError(error))
            return true;
        throw;
    }
}

UserDatabaseMend mendUserDatabase(platform::files::FileSystem& files, const std::filesystem::path& path,
                                  const std::function<void(Connection&)>& createSchema) {
    UserDatabaseMend mend;
    mend.damagedCopy = copyAside(files, path);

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
                damaged.emplace(mend.damagedCopy.string(), SQLite::OPEN_READONLY);
                // A file cut short (fewer pages than its header counts) reads only so; nothing is written here.
                damaged->exec("PRAGMA writable_schema = ON");
            } catch (const SQLite::Exception&) {
                damaged.reset();
            }
            for (const TableLayout& layout : layouts()) {
                if (!damaged) {
                    mend.notAllKept.push_back(layout.table);
                    continue;
                }
                std::string insert = "INSERT OR IGNORE INTO " + quoted(layout.name) + " (";
                std::string values;
                for (std::size_t i = 0; i < layout.columns.size(); ++i) {
                    insert += (i ? ", " : "") + quoted(layout.columns[i]);
                    values += i ? ", ?" : "?";
                }
                SQLite::Statement into(target, insert + ") VALUES (" + values + ")");
                const TableRead read = readTable(*damaged, layout, [&](SQLite::Statement& row) {
                    for (int i = 1; i <= static_cast<int>(layout.columns.size()); ++i)
                        bindAsRead(into, i, row.getColumn(i));
                    bool kept = false;
                    try {
                        kept = into.exec() > 0;
                    } catch (const SQLite::Exception&) {
                        // A row the schema refuses (a damaged value: no id, no time) is not kept.
                    }
                    into.reset();
                    into.clearBindings();
                    return kept;
                });
                mend.rowsKept += read.kept;
                if (read.notAllKept)
                    mend.notAllKept.push_back(layout.table);
            }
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
