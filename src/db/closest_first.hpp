#pragma once

#include "db/list_description.hpp"
#include "db/list_search_index.hpp"
#include "db/row_reading.hpp"
#include "records/list_window.hpp"

#include <array>
#include <string>
#include <string_view>
#include <vector>

// A pick list's suggestions: the newest first, and for a typed text the
// closest first: a record with a line that is the text, then one with a
// line that begins with it, then the other matches, each part the newest
// first. So a number typed in full is always among the suggestions, however
// many newer records hold it.
namespace quorbel::db {

// The statements of such a list, whose kept texts, if it has them, mark
// their lines (`ListIndex::lines_marked`) and are keyed by the record's id.
struct ClosestFirst {
    // `list` orders by the closeness, from its patterns of the typed text
    // (?2) and of the texts that begin with it (?3), then by `newest_first`.
    ClosestFirst(ListDescription const& list, std::string_view newest_first);

    ListDescription const& list;
    // Without a search, over the list's own tables, bound as `plain` is.
    std::string newest;
    // The same through the kept ids, where the kept texts are the listed
    // rows' alone and the newest are the greatest ids: the window's ids are
    // read from the greatest down, and only their rows. Empty elsewhere.
    std::string newest_kept;
    // Over the list's own tables: its search (?1) and the two patterns, the
    // list's own parameters, then the window.
    std::string plain;
    // Through the kept lines, each part read only as far as the window
    // reaches, for a search of a trigram or more or shorter: the search as
    // its index binds it (`IndexedSearch::bound`), the phrases of the line
    // that is the text and of one that begins with it, the list's own
    // parameters, the window, then those two lines. Empty for a list that
    // keeps no texts.
    std::array<std::string, 2> kept;
};

// A window of suggestions: through the kept texts, where the list keeps
// them and they serve, else by the plain statements, which read every
// record as it is now. `args` are the list's own parameters.
template <class Row, class... Args>
Result<std::vector<Row>> read_suggestions(Connection& connection, ClosestFirst const& statements,
                                          ListWindow const& window, Args const&... args)
{
    auto const plain = [&](std::string const& sql) {
        return connection.query<Row>(sql, read<Row>, window.search_pattern(), equal_pattern(window.search),
                                     starts_with_pattern(window.search), args..., window.limit, window.offset);
    };
    if (statements.kept.front().empty())
        return plain(window.search.empty() ? statements.newest : statements.plain);
    auto const kept = TRY(KeptTextsRead::begin(connection, statements.list));
    auto const serves = kept.made() && !TRY(marks_rows(connection, statements.list));
    if (window.search.empty())
        return plain(serves && !statements.newest_kept.empty() ? statements.newest_kept : statements.newest);
    auto const search = kept.indexed_search(window.search);
    if (!search || !serves)
        return plain(statements.plain);
    auto const line = line_search(window.search, true);
    auto const beginning = line_search(window.search, false);
    return connection.query<Row>(statements.kept.at(search->lettered), read<Row>, search->bound, line.bound,
                                 beginning.bound, args..., window.limit, window.offset, beginning.folded, line.folded);
}

} // namespace quorbel::db
