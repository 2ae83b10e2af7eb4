/*
 * Backs the header's row readers with the checks that throw DecodeError, on column count and
 * integer range, and with the NULL defaults and JSON id lists.
 */
#include "db/row_reading.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <utility>

namespace quorbel::db {

std::int32_t integer32(Row const& row, char const* column)
{
    // 2147483648, one past the largest 32-bit value, throws here instead of wrapping to a
    // negative.
    return detail::from_integer<std::int32_t>(row.integer(column), column);
}

namespace detail {

void expect_column_count(Row const& row, std::size_t expected, std::string_view reader)
{
    auto const answered = static_cast<std::size_t>(row.column_count());
    if (answered != expected)
        throw DecodeError(
            fmt::format("the statement answers {} columns where {} reads {}", answered, reader, expected));
}

void throw_out_of_range(char const* column)
{
    throw DecodeError(fmt::format("error occurred while decoding column \"{}\": out of range integral type "
                                  "conversion attempted",
                                  column));
}

} // namespace detail

// After this, NULL and a stored empty text can't be told apart.
std::string text_or_empty(Row const& row, char const* column) { return row.optional_text(column).value_or(""); }

std::int64_t integer_or_zero(Row const& row, char const* column) { return row.optional_integer(column).value_or(0); }

// Ids 3 and 7 give "[3,7]"; no ids give "[]", still valid JSON, from which json_each yields no
// rows.
std::string id_array(std::vector<std::int64_t> const& ids) { return fmt::format("[{}]", fmt::join(ids, ",")); }

} // namespace quorbel::db
