/*
 * Turns the structure of a database's tables into text and compares it with the structure that the
 * creation statements produce. checkSchema runs those statements in a scratch in-memory database,
 * then calls describeTable on both sides for each expected table and stops at the first
 * difference. describeTable sorts columns, foreign keys and indices, so the order of declaration
 * does not count. The remaining functions look up tables and keep the identity row and the version
 * number.
 */
#include "core/database/SchemaDescription.hpp"

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <map>

namespace orv::core::database {

namespace {

// The quotes keep a missing default apart from a default whose text is the word undefined, which
// prints with quotes around it.
std::string quoted(const SQLite::Column& column) {
    return column.isNull() ? "undefined" : "'" + column.getString() + "'";
}

// Raises ASCII letters alone, whatever the locale, so a column declared integer and one declared
// INTEGER describe the same.
std::string upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

}  // namespace

std::string describeTable(Connection& connection, const std::string& table) {
    std::vector<std::string> columns;
    {
        SQLite::Statement statement(connection,
                                    "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)");
        statement.bind(1, table);
        while (statement.executeStep()) {
            columns.push_back("Column{name='" + statement.getColumn(0).getString() + "', type='" +
                              upper(statement.getColumn(1).getString()) +
                              "', notNull=" + (statement.getColumn(2).getInt() != 0 ? "true" : "false") +
                              ", primaryKeyPosition=" + std::to_string(statement.getColumn(4).getInt()) +
                              ", defaultValue=" + quoted(statement.getColumn(3)) + "}");
        }
    }
    // A column added later by ALTER TABLE stands last in the file; sorting makes it match a schema
    // that declares it elsewhere.
    std::sort(columns.begin(), columns.end());

    // A foreign key over several columns comes as one row per column with the same id, so the
    // pairs are gathered by id while the head is simply rewritten with equal text.
    std::map<int, std::vector<std::string>> keyParts;
    std::map<int, std::string> keyHeads;
    {
        SQLite::Statement statement(connection,
                                    "SELECT id, \"table\", \"from\", \"to\", on_update, on_delete FROM "
                                    "pragma_foreign_key_list(?) ORDER BY id, seq");
        statement.bind(1, table);
        while (statement.executeStep()) {
            int id = statement.getColumn(0).getInt();
            keyHeads[id] = "ForeignKey{referenceTable='" + statement.getColumn(1).getString() + "', onDelete='" +
                           statement.getColumn(5).getString() + "', onUpdate='" + statement.getColumn(4).getString() +
                           "'";
            keyParts[id].push_back(statement.getColumn(2).getString() + "->" + statement.getColumn(3).getString());
        }
    }
    std::vector<std::string> keys;
    for (auto& [id, head] : keyHeads) {
        std::string key = head + ", columns=[";
        for (size_t i = 0; i < keyParts[id].size(); ++i)
            key += (i ? "," : "") + keyParts[id][i];
        keys.push_back(key + "]}");
    }
    // The ids depend on the order of declaration and are left out of the text; sorting by text
    // removes that order too.
    std::sort(keys.begin(), keys.end());

    std::vector<std::string> indices;
    {
        // Origin c means made by CREATE INDEX. The indices SQLite makes itself for UNIQUE and
        // PRIMARY KEY constraints are left out.
        SQLite::Statement list(connection, "SELECT name, \"unique\" FROM pragma_index_list(?) WHERE origin = 'c'");
        list.bind(1, table);
        while (list.executeStep()) {
            std::string name = list.getColumn(0).getString();
            std::string index =
                "Index{name='" + name + "', unique=" + (list.getColumn(1).getInt() ? "true" : "false") + ", columns=[";
            // index_xinfo also tells the direction of a column, and key = 1 drops the trailing row
            // id column it lists. The columns stay in index order, since (a, b) and (b, a) are
            // different indices.
            SQLite::Statement info(connection,
                                   "SELECT name, \"desc\" FROM pragma_index_xinfo(?) WHERE key = 1 ORDER BY seqno");
            info.bind(1, name);
            bool first = true;
            while (info.executeStep()) {
                index += (first ? "" : ",") + info.getColumn(0).getString() +
                         (info.getColumn(1).getInt() ? " DESC" : " ASC");
                first = false;
            }
            indices.push_back(index + "]}");
        }
    }
    std::sort(indices.begin(), indices.end());

    auto join = [](const std::vector<std::string>& parts) {
        std::string text;
        for (size_t i = 0; i < parts.size(); ++i)
            text += (i ? ", " : "") + parts[i];
        return text;
    };
    return "TableInfo{name='" + table + "', columns={" + join(columns) + "}, foreignKeys=[" + join(keys) +
           "], indices=[" + join(indices) + "]}";
}

std::optional<std::string> checkSchema(Connection& connection, const std::vector<std::string>& creationStatements,
                                       const std::vector<TableExpectation>& tables) {
    // Lives in memory and vanishes on return, so the creation statements do not touch the file
    // being checked.
    Connection expected(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    for (auto& statement : creationStatements)
        expected.exec(statement);
    for (auto& table : tables) {
        std::string want = describeTable(expected, table.table);
        std::string found = describeTable(connection, table.table);
        if (want != found) {
            return table.table + "(" + table.entityClass + ").\n Expected:\n" + want + "\n Found:\n" + found;
        }
    }
    return std::nullopt;
}

bool hasTable(Connection& connection, const std::string& table) {
    // Compares the name byte for byte, while SQLite itself finds tables ignoring case, so pass the
    // name as it was declared.
    SQLite::Statement statement(connection, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    statement.bind(1, table);
    return statement.executeStep();
}

std::vector<std::pair<std::string, std::string>> userTablesAndViews(Connection& connection) {
    std::vector<std::pair<std::string, std::string>> result;
    SQLite::Statement statement(
        connection,
        "SELECT type, name FROM sqlite_master WHERE type IN ('table', 'view') AND name NOT LIKE 'sqlite_%'");
    while (statement.executeStep())
        result.emplace_back(statement.getColumn(0).getString(), statement.getColumn(1).getString());
    return result;
}

}  // namespace orv::core::database

namespace orv::core::database {

// Three outcomes: nothing when the file has no identity table, an empty string when the table
// lacks the row or holds NULL in it, else the stored hash.
std::optional<std::string> readIdentity(Connection& connection) {
    if (!hasTable(connection, IDENTITY_TABLE))
        return std::nullopt;
    SQLite::Statement statement(connection,
                                std::string("SELECT identity_hash FROM ") + IDENTITY_TABLE + " WHERE id = 42");
    if (!statement.executeStep() || statement.getColumn(0).isNull())
        return std::string();
    return statement.getColumn(0).getString();
}

void writeIdentity(Connection& connection, const std::string& hash) {
    connection.exec(std::string("CREATE TABLE IF NOT EXISTS ") + IDENTITY_TABLE +
                    " (id INTEGER PRIMARY KEY, identity_hash TEXT)");
    // The fixed id with OR REPLACE makes a second write take the place of the first instead of
    // adding a row.
    SQLite::Statement statement(
        connection, std::string("INSERT OR REPLACE INTO ") + IDENTITY_TABLE + " (id, identity_hash) VALUES (42, ?)");
    statement.bind(1, hash);
    statement.exec();
}

int userVersion(Connection& connection) {
    SQLite::Statement statement(connection, "PRAGMA user_version");
    return statement.executeStep() ? statement.getColumn(0).getInt() : 0;
}

}  // namespace orv::core::database
