#include "core/database/detail/Statements.hpp"

#include <stdexcept>

namespace orv::core::database::detail {

int columnIndex(SQLite::Statement& statement, const char* name) {
    int count = statement.getColumnCount();
    for (int i = 0; i < count; ++i) {
        if (std::string_view(statement.getColumnName(i)) == name)
            return i;
    }
    throw std::invalid_argument(std::string("The query result has no column named '") + name + "'");
}

std::string idListStatement(std::string_view beginning, size_t count, std::string_view end) {
    std::string sql(beginning);
    sql.reserve(beginning.size() + 2 * count + end.size());
    for (size_t i = 0; i < count; ++i) {
        sql += '?';
        if (i + 1 < count)
            sql += ',';
    }
    sql += end;
    return sql;
}

void bindIds(SQLite::Statement& statement, const std::vector<std::string>& ids) {
    for (size_t i = 0; i < ids.size(); ++i)
        statement.bind(static_cast<int>(i + 1), ids[i]);
}

}  // namespace orv::core::database::detail
