#pragma once

// The exact count of a window's matches (records/list_window.hpp).

#include "db/row_reading.hpp"
#include "db/search_functions.hpp"
#include "records/list_window.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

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

// The same for a window read from the head of its list in the list's
// order, through `matches_after`: the matches that follow the window's last
// row, bound with `args` (which name that row). A full window's matches up
// to its last row are offset + rows, so a window deep in the list counts
// only the rows past it. A window of no row names none: it is counted from
// the head by `matches` (bound with `head_args`).
template <class HeadArgs, class... Args>
Result<WindowCount> count_window_past(Connection& connection, std::string_view matches_after, std::string_view matches,
                                      HeadArgs const& head_args, ListWindow const& window, std::size_t rows,
                                      Args const&... args)
{
    if (auto const told = window.count_told_by(rows))
        return *told;
    if (rows == 0)
        return std::apply([&](auto const&... head) { return count_window(connection, matches, window, rows, head...); },
                          head_args);
    auto const before = window.offset + static_cast<std::int64_t>(rows);
    auto const after = TRY(
        count_rows(connection, "SELECT COUNT(*) AS total FROM (" + std::string(matches_after) + ")", args...));
    return WindowCount { .total = before + after };
}

// How many rows the judgements below read to tell a dense search from a
// sparse one: the latest few thousand rows of a list.
inline constexpr std::int64_t kJudgedRows = 5000;

// The column a window's rows may carry last with how many rows match in all;
// the record readers allow it (row_reading.cpp).
inline constexpr char const* kMatchingRowsColumn = "matching_rows";

// Runs a window's statement whose rows also carry how many rows match in all
// (column kMatchingRowsColumn, a COUNT(*) OVER () taken before the window is
// cut): a search whose matches are all gathered to be sorted is then counted
// in the same pass. `visit` sees each row. A window that came empty carries
// none, and `count_empty(0)` (count_window for a window of no row) answers.
template <class CountEmpty, class... Args>
Result<WindowCount> for_each_counted_row(Connection& connection, std::string const& sql,
                                         std::function<void(Row const&)> const& visit, CountEmpty const& count_empty,
                                         Args const&... args)
{
    std::optional<std::int64_t> carried;
    TRY(connection.for_each_row(
        sql,
        [&](Row const& row) {
            carried = row.integer(kMatchingRowsColumn);
            visit(row);
        },
        args...));
    if (carried)
        return WindowCount { .total = *carried };
    return count_empty(std::size_t { 0 });
}

// Runs the window of a search read from its candidates: `window_sql`, bound
// with the search's pattern, the window's limit and offset, whose rows carry
// how many match in all (for_each_counted_row); `matches`, bound with the
// pattern, counts them for a window that came empty.
inline Result<WindowCount> for_each_candidate_row(Connection& connection, std::string const& window_sql,
                                                  std::string const& matches,
                                                  std::function<void(Row const&)> const& visit,
                                                  ListWindow const& window)
{
    auto const pattern = window.search_pattern();
    auto const count_empty = [&](std::size_t none) { return count_window(connection, matches, window, none, pattern); };
    return for_each_counted_row(connection, window_sql, visit, count_empty, pattern, window.limit, window.offset);
}

// A statement answering whether the rows `matching` picks ("FROM ... WHERE
// ...", bound as the list binds it; `id` names a row's id) are at least
// `percent` % of the rows `sample` (a query of ids) names: how often a
// search finds its text, judged on a few rows, tells whether testing the
// rows in the list's order soon fills a window, and whether testing every
// row counts its matches for less than gathering its candidates. The sample
// is read once, each of its rows tested by its id.
inline std::string matching_share_sql(std::string_view matching, std::string_view id, std::string_view sample,
                                      int percent)
{
    return "WITH share_sample (id) AS (" + std::string(sample) + ") SELECT COUNT(*) FILTER (WHERE EXISTS (SELECT 1 "
        + std::string(matching) + " AND " + std::string(id) + " = share_sample.id)) * 100 >= COUNT(*) * "
        + std::to_string(percent) + " FROM share_sample";
}

// How many of the latest kLatestJudged rows (`latest`, a query of ids in
// the list's order, without LIMIT) the rows `matching` picks ("FROM ...
// WHERE ...", `id` naming a row's id) hold: a search is judged on them.
inline constexpr std::int64_t kLatestJudged = 200;
inline std::string found_among_latest_sql(std::string_view matching, std::string_view id, std::string_view latest)
{
    return "SELECT COUNT(*) " + std::string(matching) + " AND " + std::string(id) + " IN (" + std::string(latest)
        + " LIMIT " + std::to_string(kLatestJudged) + ")";
}

// Whether testing the rows in the list's order fills `window` soon, when
// `found` of the latest kLatestJudged rows match, of about `listed` rows in
// all: on a share of at least 5 %, below which so few rows tell too little,
// and within about 4,000 rows walked or, for a window deeper in the matches,
// within twice as many rows as the search likely matches in all (a row
// walked costs less than half what a candidate costs, gathered, tested and
// sorted). A window found so costs what the rows walked cost, which does not
// grow with the table, where one found through the search's candidates
// costs what every candidate costs.
inline bool fills_soon_in_order(std::int64_t found, ListWindow const& window, std::int64_t listed)
{
    auto const likely_matches = found * listed / kLatestJudged;
    return found * 20 >= kLatestJudged
        && found * std::max<std::int64_t>(4000, 2 * likely_matches) >= (window.offset + window.limit) * kLatestJudged;
}

// About how many rows `table` holds, from its largest id.
inline Result<std::int64_t> rows_about(Connection& connection, std::string_view table)
{
    return count_rows(connection, "SELECT COALESCE(max(id), 0) AS total FROM " + std::string(table));
}

// Whether a window of a list whose rows are those of `table` is read from
// the rows its search may match rather than by testing the list's rows in
// their order: a search with index trigrams that seldom matches the latest
// rows (`found_among_latest`, a found_among_latest_sql bound with `args`).
template <class... Args>
Result<bool> reads_candidates(Connection& connection, ListWindow const& window, std::string const& found_among_latest,
                              std::string_view table, Args const&... args)
{
    if (!window.search_pattern() || !search_trigrams_of(window.search))
        return false;
    auto const found = TRY(count_rows(connection, found_among_latest, args...));
    return !fills_soon_in_order(found, window, TRY(rows_about(connection, table)));
}

// The same for a search whose candidates are known (`candidates`, a query
// of the ids of the rows it may match, bound with `args`): read from them
// unjudged when they are at most kLatestJudged, as reading them all costs
// no more than judging the latest rows would.
template <class... Args>
Result<bool> reads_candidates_of(Connection& connection, ListWindow const& window, std::string const& candidates,
                                 std::string const& found_among_latest, std::string_view table, Args const&... args)
{
    if (!window.search_pattern() || !search_trigrams_of(window.search))
        return false;
    auto const found = TRY(count_rows(
        connection, "SELECT COUNT(*) FROM (" + candidates + " LIMIT " + std::to_string(kLatestJudged + 1) + ")",
        args...));
    if (found <= kLatestJudged)
        return true;
    return reads_candidates(connection, window, found_among_latest, table, args...);
}

// About one in a hundred of the first rows `ordered` names (a query of ids,
// in the list's order, without LIMIT): as many rows as hold kJudgedRows
// matches of a search on at least kDenseShare % of them, at the head of the
// list. Picked by id, which follows the order closely enough.
inline constexpr int kDenseShare = 30;
inline std::string counted_rows_sample(std::string_view ordered)
{
    return "SELECT id FROM (" + std::string(ordered) + " LIMIT " + std::to_string(kJudgedRows * 100 / kDenseShare)
        + ") WHERE id % 100 = 0";
}

// The same sample of the latest rows of `table` by their ids alone, for a
// list whose order follows the ids closely (rows recorded as they came):
// every hundredth id down from the largest, each row found by its id, where
// walking the list's order to them reads every row between.
inline std::string counted_rows_sample_by_id(std::string_view table)
{
    std::string const name(table);
    return "WITH RECURSIVE sampled (id) AS (SELECT max(id) FROM " + name
        + " UNION ALL SELECT id - 100 FROM sampled WHERE id > (SELECT max(id) FROM " + name + ") - "
        + std::to_string(kJudgedRows * 100 / kDenseShare) + ") SELECT sampled_row.id FROM sampled JOIN " + name
        + " sampled_row ON sampled_row.id = sampled.id";
}

} // namespace quorbel::db
