#pragma once

// Readers shared by the repositories on top of Connection and Row.

#include "db/sqlite_connection.hpp"

#include <cstdint>
#include <functional>
#include <string>

namespace quorbel::db {

// The failure of a read that expects exactly one row and finds none.
AppError row_not_found();

template <class T, class... Args>
Result<T> query_one(Connection& connection, std::string const& sql, std::function<T(Row const&)> const& map,
                    Args const&... args)
{
    auto row = TRY(connection.query_optional<T>(sql, map, args...));
    if (!row)
        return std::unexpected(row_not_found());
    return std::move(*row);
}

// The count that `sql`, a "SELECT COUNT(*) AS total ..." statement, answers:
// how many rows of a list match its search and filters.
template <class... Args>
Result<std::int64_t> count_rows(Connection& connection, std::string const& sql, Args const&... args)
{
    return query_one<std::int64_t>(connection, sql, [](Row const& row) { return row.integer("total"); }, args...);
}

// Whether `sql`, a "SELECT EXISTS (...) AS found" bound to one id, found a row.
Result<bool> exists(Connection& connection, std::string const& sql, std::int64_t id);

// An integer column read into a 32-bit field; a stored value out of that
// range fails the read like any other decoding error.
std::int32_t integer32(Row const& row, char const* column);

// Columns that records keep as plain values although the table allows NULL.
std::string text_or_empty(Row const& row, char const* column);
std::int64_t integer_or_zero(Row const& row, char const* column);

} // namespace quorbel::db
