#pragma once

#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/database/Database.hpp"

namespace orv::core::database::detail {

// Binding and reading helpers shared by the DAOs. Text binds as text, every integer as a 64-bit integer, an
// absent value as NULL.

inline void bindInt(SQLite::Statement& statement, int index, int64_t value) {
    statement.bind(index, value);
}
inline void bindOptional(SQLite::Statement& statement, int index, const std::optional<std::string>& value) {
    if (value) {
        statement.bind(index, *value);
    } else {
        statement.bind(index);
    }
}
template <typename I>
void bindOptional(SQLite::Statement& statement, int index, const std::optional<I>& value) {
    if (value) {
        statement.bind(index, static_cast<int64_t>(*value));
    } else {
        statement.bind(index);
    }
}

// A query read through SQLite's own calls, for lists long enough that SQLite::Statement's per-value handle (a
// shared pointer copied for every column read) shows. The reading helpers below take either.
class RowCursor {
  public:
    RowCursor(Connection& connection, const std::string& sql);
    ~RowCursor();
    RowCursor(const RowCursor&) = delete;
    RowCursor& operator=(const RowCursor&) = delete;

    // True with a row to read, false after the last; fails as SQLite::Statement::executeStep does.
    bool executeStep();
    int getColumnCount() const;
    const char* getColumnName(int column) const;
    sqlite3_stmt* handle() const { return statement_; }

  private:
    sqlite3* connection_;
    sqlite3_stmt* statement_ = nullptr;
};

// The index of the first result column named `name`; fails naming the column when the result has none.
template <typename S>
int columnIndex(S& statement, const char* name) {
    const int count = statement.getColumnCount();
    for (int i = 0; i < count; ++i) {
        if (std::string_view(statement.getColumnName(i)) == name)
            return i;
    }
    throw std::invalid_argument(std::string("The query result has no column named '") + name + "'");
}

inline std::string text(RowCursor& cursor, int column) {
    // As SQLite::Column::getString: the bytes as stored, with their length.
    const auto* data = static_cast<const char*>(sqlite3_column_blob(cursor.handle(), column));
    return std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(cursor.handle(), column)));
}
inline std::optional<std::string> optionalText(RowCursor& cursor, int column) {
    if (sqlite3_column_type(cursor.handle(), column) == SQLITE_NULL)
        return std::nullopt;
    return text(cursor, column);
}
inline int64_t int64(RowCursor& cursor, int column) {
    return sqlite3_column_int64(cursor.handle(), column);
}
inline std::optional<int64_t> optionalInt64(RowCursor& cursor, int column) {
    if (sqlite3_column_type(cursor.handle(), column) == SQLITE_NULL)
        return std::nullopt;
    return int64(cursor, column);
}

inline std::string text(SQLite::Statement& statement, int column) {
    return statement.getColumn(column).getString();
}
inline std::optional<std::string> optionalText(SQLite::Statement& statement, int column) {
    auto value = statement.getColumn(column);
    if (value.isNull())
        return std::nullopt;
    return value.getString();
}
inline int64_t int64(SQLite::Statement& statement, int column) {
    return statement.getColumn(column).getInt64();
}
inline std::optional<int64_t> optionalInt64(SQLite::Statement& statement, int column) {
    auto value = statement.getColumn(column);
    if (value.isNull())
        return std::nullopt;
    return value.getInt64();
}
// A 32-bit field: read as 64 bits and cut to the low 32 bits.
template <typename S>
int32_t int32(S& statement, int column) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(int64(statement, column))));
}
template <typename S>
std::optional<int32_t> optionalInt32(S& statement, int column) {
    const std::optional<int64_t> value = optionalInt64(statement, column);
    if (!value)
        return std::nullopt;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(*value)));
}

// "<beginning>?,?,...?<end>" with one placeholder per id.
std::string idListStatement(std::string_view beginning, size_t count, std::string_view end);
// Binds `ids` as text to parameters 1..n.
void bindIds(SQLite::Statement& statement, const std::vector<std::string>& ids);

// Runs `sql` with `bind`, reading every row with a reader made once from the statement (so it can look up its
// columns before the first row): `Reader(statement)` then `reader(statement)` per row. `expectedRows` is room made
// before the first row (a big list then grows in place instead of being copied at every doubling).
template <typename Reader, typename Bind>
auto selectAll(Connection& connection, const std::string& sql, Bind&& bind, std::size_t expectedRows = 0) {
    SQLite::Statement statement(connection, sql);
    bind(statement);
    Reader reader(statement);
    std::vector<decltype(reader(statement))> rows;
    rows.reserve(expectedRows);
    while (statement.executeStep())
        rows.push_back(reader(statement));
    return rows;
}

template <typename Reader, typename Bind>
auto selectFirst(Connection& connection, const std::string& sql, Bind&& bind) {
    SQLite::Statement statement(connection, sql);
    bind(statement);
    Reader reader(statement);
    std::optional<decltype(reader(statement))> row;
    if (statement.executeStep())
        row.emplace(reader(statement));
    return row;
}

inline auto noBinding() {
    return [](SQLite::Statement&) {};
}
inline auto bindingText(const std::string& value) {
    return [&value](SQLite::Statement& statement) { statement.bind(1, value); };
}

// Readers of a single column, by position.
struct TextColumn0 {
    explicit TextColumn0(SQLite::Statement&) {}
    std::string operator()(SQLite::Statement& statement) const { return text(statement, 0); }
};
struct Int64Column0 {
    explicit Int64Column0(SQLite::Statement&) {}
    int64_t operator()(SQLite::Statement& statement) const { return int64(statement, 0); }
};

// Runs `sql` once per row in list order, in one write transaction, with one statement prepared for the call.
template <typename T, typename Bind>
void insertRows(Database& database, const char* sql, const std::vector<T>& rows, Bind bind) {
    database.write([&](Connection& connection) {
        SQLite::Statement statement(connection, sql);
        for (const T& row : rows) {
            bind(statement, row);
            statement.exec();
            statement.reset();
        }
    });
}

}  // namespace orv::core::database::detail
