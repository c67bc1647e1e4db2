#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/database/Database.hpp"

namespace orv::core::database {

// A table as the file holds it: its columns (by name: declared type, not-null, primary-key position, default),
// its foreign keys and its explicitly created indices, as one text, so two descriptions compare as strings.
std::string describeTable(Connection& connection, const std::string& table);

struct TableExpectation {
    std::string table{};
    // The row record's qualified name, as the mismatch message shows it.
    std::string entityClass{};
};

// Compares the tables of `connection` with those that `creationStatements` make in an empty database, in the
// order of `tables`. Returns nothing when all match, else the message of the first that differs:
// "<table>(<entity class>).\n Expected:\n<expected>\n Found:\n<found>".
std::optional<std::string> checkSchema(Connection& connection, const std::vector<std::string>& creationStatements,
                                       const std::vector<TableExpectation>& tables);

// The file holds a table of this name (views and SQLite's own tables do not count).
bool hasTable(Connection& connection, const std::string& table);
// Tables and views of the file other than SQLite's own.
std::vector<std::pair<std::string, std::string>> userTablesAndViews(Connection& connection);

}  // namespace orv::core::database

namespace orv::core::database {

// The file's tables differ from the declared schema; the message shows the first table that differs.
class InvalidSchemaError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The file's identity row holds neither the current nor the legacy identity of the schema.
class IdentityMismatchError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The schema identity of a file: one row (id 42) of the bookkeeping table.
constexpr const char* IDENTITY_TABLE = "orv_identity";  // frozen
std::optional<std::string> readIdentity(Connection& connection);
void writeIdentity(Connection& connection, const std::string& hash);
int userVersion(Connection& connection);

}  // namespace orv::core::database
