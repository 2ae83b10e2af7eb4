#pragma once

// One request's window of a described list and its count, read the same way
// for every list whose searched texts are kept (db/list_search_index.hpp):
// a search through the kept texts once they are made, its window read in
// the kept order of a list keyed by its order's day, else the cheaper way
// its count foretells; without kept texts, the list's plain statements.

#include "db/list_search_index.hpp"
#include "db/row_reading.hpp"
#include "records/list_window.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorbel::db {

// A window's rows and the count of every row the search and filters keep.
template <class Rows>
struct WindowRead {
    Rows rows;
    WindowCount count;
};

// How one request asks for its window.
struct WindowAsked {
    ListWindow const& window;
    // Its filters keep every row the list can show (no parameter filter
    // narrows it), so that a list declaring `fixed_filters` counts it in
    // the kept texts alone, as one whose filters take no parameter always
    // does.
    bool keeps_every_row = false;
};

// Reads a window without a search through the list's kept facts, in their
// order and through their filters, with no write's marks in the snapshot
// to make them stale. A window whose filters keep every row (`unfiltered`)
// is counted in the kept texts alone, which are narrower than the facts.
// A search of such a list is read in the order of its days.
template <class Rows, class Read, class Listed, class... Filters>
Result<WindowRead<Rows>> read_through_facts(Connection& connection, IndexedStatements const& statements,
                                            bool unfiltered, ListWindow const& window, Read&& read, Listed&& listed,
                                            Filters const&... filters)
{
    auto const& facts = *statements.facts;
    auto rows = TRY(read(facts.window, window.search_pattern(), filters..., window.limit, window.offset));
    if (auto const told = window.count_told_by(listed(std::as_const(rows))))
        return WindowRead<Rows> { .rows = std::move(rows), .count = *told };
    auto const total = unfiltered ? TRY(count_rows(connection, statements.unfiltered_count))
                                  : TRY(count_rows(connection, facts.count, window.search_pattern(), filters...));
    return WindowRead<Rows> { .rows = std::move(rows), .count = { .total = total } };
}

// Reads a window of a search of a list keyed by its order's day through its
// matches in key order (`ordered_window_sql`), which reads no more of them
// than the window and its last row's day hold, whatever their number and
// wherever they lie in the list; and counts them as `read_window` does.
template <class Rows, class Read, class Listed, class... Filters>
Result<WindowRead<Rows>> read_in_day_order(Connection& connection, IndexedStatements const& statements, bool unfiltered,
                                           ListWindow const& window, IndexedSearch const& search, Read&& read,
                                           Listed&& listed, Filters const&... filters)
{
    auto const read_rows = [&](std::optional<std::int64_t> total) -> Result<Rows> {
        return read(statements.ordered_window[search.lettered], search.bound, filters..., window.limit, window.offset,
                    search.folded, total);
    };
    if (window.uncounted) {
        auto rows = TRY(read_rows(std::nullopt));
        auto const told = *window.count_told_by(listed(std::as_const(rows)));
        return WindowRead<Rows> { .rows = std::move(rows), .count = told };
    }
    auto const& count = unfiltered ? statements.unfiltered_indexed_count : statements.indexed_count;
    auto const total = TRY(
        count_rows(connection, count[search.lettered], search.bound, filters..., nullptr, nullptr, search.folded));
    if (total <= window.offset)
        return WindowRead<Rows> { .rows = {}, .count = { .total = total } };
    return WindowRead<Rows> { .rows = TRY(read_rows(total)), .count = { .total = total } };
}

// Reads the window and its count. `read(sql, parameters...)` answers the
// rows of a window statement, `listed(rows)` how many of the list's rows
// they hold (an id on several lines counts once); `filters` are the list's
// own parameters, from ?2 on.
template <class Rows, class Read, class Listed, class... Filters>
Result<WindowRead<Rows>> read_window(Connection& connection, ListDescription const& list,
                                     IndexedStatements const& statements, WindowAsked const& asked, Read&& read,
                                     Listed&& listed, Filters const&... filters)
{
    auto const& window = asked.window;
    auto const kept = TRY(KeptTextsRead::begin(connection, list));
    auto const search = kept.indexed_search(window.search);
    auto const unfiltered = kept.made() && statements.counted_in_kept_texts
        && (list.next_parameter == 2 || (asked.keeps_every_row && !list.fixed_filters.empty()));
    if (search && !statements.ordered_window[search->lettered].empty())
        return read_in_day_order<Rows>(connection, statements, unfiltered, window, *search, read, listed, filters...);
    if (!search && kept.made() && statements.facts && !TRY(marks_rows(connection, list)))
        return read_through_facts<Rows>(connection, statements, unfiltered, window, read, listed, filters...);
    auto const& indexed_count = unfiltered ? statements.unfiltered_indexed_count : statements.indexed_count;
    IndexedPlan plan;
    if (search)
        plan = TRY(indexed_plan(connection, list, indexed_count[search->lettered], *search, window, filters...));
    // A window that begins past the counted matches holds none.
    if (plan.total && *plan.total <= window.offset)
        return WindowRead<Rows> { .rows = {}, .count = { .total = *plan.total } };
    // An indexed search binds the index's query first and the search
    // lower-cased after the window (its count skips the window's two); a
    // plain one binds the search's pattern.
    auto rows = TRY(search ? read_planned(
                        connection, plan,
                        [&](bool walked) -> Result<Rows> {
                            return read(walked ? statements.walked_window : statements.indexed_window[search->lettered],
                                        search->bound, filters..., window.limit, window.offset, search->folded);
                        })
                           : read(statements.window, window.search_pattern(), filters..., window.limit, window.offset));
    if (plan.total)
        return WindowRead<Rows> { .rows = std::move(rows), .count = { .total = *plan.total } };
    if (auto const told = window.count_told_by(listed(std::as_const(rows))))
        return WindowRead<Rows> { .rows = std::move(rows), .count = *told };
    auto const total = search ? TRY(count_rows(connection, indexed_count[search->lettered], search->bound, filters...,
                                               nullptr, nullptr, search->folded))
        : unfiltered && window.search.empty()
        ? TRY(count_rows(connection, statements.unfiltered_count))
        : TRY(count_rows(connection, statements.count, window.search_pattern(), filters...));
    return WindowRead<Rows> { .rows = std::move(rows), .count = { .total = total } };
}

// How many rows a window of one line a row holds.
inline constexpr auto rows_listed = [](auto const& rows) -> std::size_t { return rows.size(); };

// The same for a list whose rows each read as one `Record`, a line a row.
template <class Record, class... Filters>
Result<WindowRead<std::vector<Record>>> read_record_window(Connection& connection, ListDescription const& list,
                                                           IndexedStatements const& statements,
                                                           WindowAsked const& asked, Filters const&... filters)
{
    return read_window<std::vector<Record>>(
        connection, list, statements, asked,
        [&](std::string const& sql, auto const&... parameters) {
            return connection.query<Record>(sql, read<Record>, parameters...);
        },
        rows_listed, filters...);
}

} // namespace quorbel::db
