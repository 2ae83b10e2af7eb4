#pragma once

// The exact count of a window's matches (records/list_window.hpp).

#include "db/row_reading.hpp"
#include "db/search_functions.hpp"
#include "records/list_window.hpp"

#include <string>
#include <string_view>

namespace quorbel::db {

// How many rows match a window that came with `rows` rows: told by them when
// the window is short (or a part of a print), else counted by `matches` (a
// statement answering one row per match, its parameters `args`).
template <class... Args>
Result<WindowCount> count_window(Connection& connection, std::string_view matches, ListWindow const& window,
                                 std::size_t rows, Args const&... args)
{
    if (auto const told = window.count_told_by(rows))
        return *told;
    return WindowCount { .total = TRY(count_rows(
                             connection, "SELECT COUNT(*) AS total FROM (" + std::string(matches) + ")", args...)) };
}

} // namespace quorbel::db
