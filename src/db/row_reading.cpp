#include "db/row_reading.hpp"

#include <fmt/format.h>

#include <utility>

namespace quorbel::db {

AppError row_not_found()
{
    return AppError::from_db_error({ .description = "no rows returned by a query that expected to return at least one row",
                                     .debug = "RowNotFound" });
}

Result<bool> exists(Connection& connection, std::string const& sql, std::int64_t id)
{
    return query_one<bool>(connection, sql, [](Row const& row) { return row.integer("found") != 0; }, id);
}

std::int32_t integer32(Row const& row, char const* column)
{
    auto const value = row.integer(column);
    if (!std::in_range<std::int32_t>(value))
        throw DecodeError(fmt::format("error occurred while decoding column \"{}\": out of range integral type "
                                      "conversion attempted",
                                      column));
    return static_cast<std::int32_t>(value);
}

std::string text_or_empty(Row const& row, char const* column) { return row.optional_text(column).value_or(""); }

std::int64_t integer_or_zero(Row const& row, char const* column) { return row.optional_integer(column).value_or(0); }

} // namespace quorbel::db
