#pragma once

#include "db/list_description.hpp"
#include "db/pool.hpp"

#include <optional>
#include <string>
#include <string_view>

// The search of a described list through a kept table of each row's
// searched text: every cell the search looks at, as the row shows it in the
// desktop language, lower-cased as a page lower-cases it (`folded_text`),
// one cell a line, so that no search spans two cells. The table is an FTS5
// trigram index keyed by the row's id: a search of three characters or more
// is one phrase of the index (every trigram at its place, so a match is the
// very substring and needs no second test), a shorter one a scan of the
// kept texts. Triggers made from the description mark the rows a write
// changes (in plain SQL, so that any connection may write), and their texts
// are written again before the write is kept, in its transaction; until
// then a search reads a marked row by its text as it is now, so that every
// window and count is exact. The whole table is made again when the
// description or the desktop language changes.
namespace quorbel::db {

// What a search binds as ?1 of an indexed window or count.
struct IndexedSearch {
    std::string bound;
    std::string folded;
    // A search shorter than a trigram scans the kept texts.
    bool scanned {};
};
// None for an empty search, which every row matches.
std::optional<IndexedSearch> indexed_search(std::string_view search);

// The SQL of a row's searched text, over the list's tables.
std::string searched_text_sql(ListDescription const& list);

// The window (the list's parameters, then so many rows from an offset) and
// the count of the rows that match an indexed search and the filters; the
// parameter after the window's two is the search lower-cased
// (`IndexedSearch::folded`).
std::string indexed_window_sql(ListDescription const& list, bool scanned);
std::string indexed_count_sql(ListDescription const& list, bool scanned);

// When a list's kept texts are made again: only where the file lacks them,
// or also where they were made from another description or in another
// desktop language than the one in force.
enum class KeptWhen { missing, stale };

// Makes the list's triggers and its kept table with its texts, as `when`
// says; from then on the list's texts are kept.
Result<void> keep_list_index(Pool& pool, ListDescription const& list, KeptWhen when);

// Writes again the texts of the kept lists' rows that the transaction's
// writes changed: run by the write queue before it keeps a write, inside
// that write's transaction.
Result<void> rewrite_changed_texts(Connection& transaction);

} // namespace quorbel::db
