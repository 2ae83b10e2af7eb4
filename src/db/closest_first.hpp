#pragma once

#include "db/list_description.hpp"
#include "db/list_search_index.hpp"
#include "db/row_reading.hpp"
#include "records/list_window.hpp"

#include <array>
#include <string>
#include <string_view>
#include <vector>

// A pick list's suggestions for a typed text, the closest first: a record
// with a line that is the text, then one with a line that begins with it,
// then the other matches, each part the newest first. So a number typed in
// full is always among the suggestions, however many newer records hold it.
namespace quorbel::db {

// The statements of such a list, whose kept texts mark their lines
// (`ListIndex::lines_marked`) and are keyed by the record's id.
struct ClosestFirst {
    // `list` orders by the closeness, from its patterns of the typed text
    // (?2) and of the texts that begin with it (?3), then by `newest_first`.
    ClosestFirst(ListDescription const& list, std::string_view newest_first);

    ListDescription const& list;
    // Over the list's own tables: its search (?1) and the two patterns, the
    // list's own parameters, then the window.
    std::string plain;
    // Through the kept lines, each part read only as far as the window
    // reaches, for a search of a trigram or more or shorter: the search,
    // the phrases of the line that is the text and of one that begins with
    // it, the list's own parameters, the window, then those two lines.
    std::array<std::string, 2> kept;
};

// A window of suggestions for a search that is not empty: through the kept
// lines while they serve, else by the plain statement, which reads every
// label as it is now. `args` are the list's own parameters.
template <class Row, class... Args>
Result<std::vector<Row>> read_closest_first(Connection& connection, ClosestFirst const& statements,
                                            ListWindow const& window, Args const&... args)
{
    auto const kept = TRY(KeptTextsRead::begin(connection, statements.list));
    auto const search = kept.indexed_search(window.search);
    if (!search || TRY(marks_rows(connection, statements.list)))
        return connection.query<Row>(statements.plain, read<Row>, window.search_pattern(), equal_pattern(window.search),
                                     starts_with_pattern(window.search), args..., window.limit, window.offset);
    auto const line = line_search(window.search, true);
    auto const beginning = line_search(window.search, false);
    // A text shorter than a trigram is tested in each kept text read.
    return connection.query<Row>(statements.kept.at(search->lettered), read<Row>,
                                 search->lettered ? search->folded : search->bound, line.bound, beginning.bound,
                                 args..., window.limit, window.offset, beginning.folded, line.folded);
}

} // namespace quorbel::db
