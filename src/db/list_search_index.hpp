#pragma once

#include "db/list_description.hpp"
#include "db/pool.hpp"
#include "db/row_reading.hpp"
#include "records/list_window.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The search of a described list through a kept table of each row's
// searched text: every cell the search looks at, as the row shows it in the
// desktop language, lower-cased as a page lower-cases it (`folded_text`),
// one cell a line, so that no search spans two cells. The table is an FTS5
// trigram index keyed by the row's id: a search of three characters or more
// is one phrase of the index (every trigram at its place, so a match is the
// very substring and needs no second test), a shorter one one term of a
// second trigram index, of the texts with a mark around each character
// (`lettered_text`), which holds no places. Triggers made from the description mark the rows a write
// changes (in plain SQL, so that any connection may write), and their texts
// are written again before the write is kept, in its transaction; until
// then a search reads a marked row by its text as it is now, so that every
// window and count is exact. The whole table is made again when the
// description or the desktop language changes, a step at a time beside the
// program's other writes; until it is whole the list is searched by its
// plain statements, which test the shown cells themselves.
namespace quorbel::db {

// What a search binds as ?1 of an indexed window or count.
struct IndexedSearch {
    std::string bound;
    std::string folded;
    // A search shorter than a trigram is found through the kept letters.
    bool lettered {};
};
// None for an empty search, which every row matches.
std::optional<IndexedSearch> indexed_search(std::string_view search);

// The index of the kept texts' letters (`lettered_text`), through which a
// search shorter than a trigram finds its rows: one term of it, its
// `IndexedSearch::bound`.
std::string letters_table(ListDescription const& list);

// What each line of a kept text of a list that marks its lines begins
// with: two characters no shown text holds, so that with one character more
// they make a trigram, and a phrase of them and a search is found only at a
// line's start.
inline constexpr std::string_view kKeptStart = "\x02\x02";

// The phrase of the kept texts of a list that marks its lines with a line
// that begins with a search that is not empty, or (`whole_line`) that is
// the search; and (as `folded`) the text such a kept text holds.
IndexedSearch line_search(std::string_view search, bool whole_line);

// Whether a write marked rows of the list whose texts are not written again
// yet, which only its own transaction sees.
Result<bool> marks_rows(Connection& connection, ListDescription const& list);

// The SQL of a row's searched text, over the list's tables.
std::string searched_text_sql(ListDescription const& list);

// The window (the list's parameters, then so many rows from an offset) and
// the count of the rows that match an indexed search and the filters; the
// parameter after the window's two is the search lower-cased
// (`IndexedSearch::folded`).
std::string indexed_window_sql(ListDescription const& list, bool lettered);
std::string indexed_count_sql(ListDescription const& list, bool lettered);

// The count of a window whose filters keep every row the list can show
// (`ListDescription::fixed_filters`), for a search of a trigram or more or
// shorter (`lettered`), or without one (its parameters then are none); read
// in the kept texts where they are the listed rows', else as
// `indexed_count_sql` and `count_sql` read it.
std::string unfiltered_count_sql(ListDescription const& list, std::optional<bool> lettered);

// The window of an indexed search of a list keyed by its order's day
// (`ListIndex::first_day`), for a search of a trigram or more or shorter
// (`lettered`): the matches in key order up to the day of the last row the
// window needs, those of no day and the marked ones, put in the list's
// order. Its parameters are those of `indexed_window_sql`, then the count of
// the matches, or NULL; empty for a list not so keyed.
std::string ordered_window_sql(ListDescription const& list, bool lettered);

// The window of an indexed search by a walk of the list in its order that
// tests each row's kept text (its text as it is now where a write changed
// it): the fewer rows it must walk to fill the window, the more rows hold
// the text. Its parameters are those of `indexed_window_sql`.
std::string walked_window_sql(ListDescription const& list);

// How a window of an indexed search is read: by a walk of the list
// (`walked_window_sql`) or through the matches, each looked up
// (`indexed_window_sql`); and the count, where the choice read it.
struct IndexedPlan {
    bool walked {};
    std::optional<std::int64_t> total;
    // The rows a walk must find: those before the window and its own.
    std::int64_t wanted {};
};

// How a window of a search with `total` matches is read: by a walk where it
// reads fewer rows than the look-ups of the matches, about (offset + limit)
// times rows-per-match rows, as the kept texts tell them, whatever the
// file's shape.
Result<IndexedPlan> counted_plan(Connection& connection, ListDescription const& list, ListWindow const& window,
                                 std::int64_t total);

// Counts the search's matches first (`count`, the list's
// `indexed_count_sql`, its filters bound as `filters`), then reads the
// window the cheaper way. A part of a print, which has no count, is read
// through its matches (in the list's order where it declares
// `walked_in_order`).
template <class... Filters>
Result<IndexedPlan> indexed_plan(Connection& connection, ListDescription const& list, std::string const& count,
                                 IndexedSearch const& search, ListWindow const& window, Filters const&... filters)
{
    if (window.uncounted)
        return IndexedPlan {};
    auto const total = TRY(count_rows(connection, count, search.bound, filters..., nullptr, nullptr, search.folded));
    return counted_plan(connection, list, window, total);
}

// The steps of SQLite's machine a window read through the matches spends on
// each (its look-up and its place in the order), as the lists' statements
// take them. A walk is given the steps the look-ups of the counted matches
// would take, and stops as soon as the rows it found so far foretell that
// it would spend more (`Connection::within_steps`): where the matches crowd
// at the far end of the list's order, so that the walk meets far fewer than
// the count foretold, the look-ups read the window after a short walk.
inline constexpr std::int64_t kStepsOfALookedUpMatch = 26;

// Reads a window as `plan` chose, `read(walked)` reading it by a walk or
// through the matches: a walk within the steps the look-ups would take,
// else the look-ups.
template <class Read>
auto read_planned(Connection& connection, IndexedPlan const& plan, Read&& read) -> decltype(read(false))
{
    if (plan.walked && plan.total) {
        auto walked = TRY(connection.within_steps(
            *plan.total * kStepsOfALookedUpMatch, [&] { return read(true); }, plan.wanted));
        if (walked)
            return std::move(*walked);
    }
    return read(false);
}

// The reads of a list's window and its count: without a search, and
// through its kept texts for a search of a trigram or more, or shorter
// (`IndexedSearch::lettered`), its matches looked up or the list walked
// (`IndexedPlan`), or for a list keyed by day read in key order.
struct WindowStatements {
    std::string window;
    std::string count;
    std::array<std::string, 2> indexed_window;
    std::array<std::string, 2> indexed_count;
    std::string walked_window;
    std::array<std::string, 2> ordered_window = {};

    // Makes each window statement into the one its repository reads (the
    // lines or items of each row in the window).
    void make_windowed(std::function<std::string(std::string const&)> const& windowed);
};

// A list's window statements over its own tables, the counts of a window
// whose filters keep every row the list can show (`unfiltered_count_sql`),
// and, for a list that keeps them (`ListIndex::facts`), the window and
// count without a search through its kept facts. `windowed`, if given,
// makes each window statement into the one its repository reads.
struct IndexedStatements : WindowStatements {
    std::string unfiltered_count;
    std::array<std::string, 2> unfiltered_indexed_count;
    // Whether the kept texts are the listed rows' (with the number of rows
    // of an id shown on several), so that the unfiltered counts read them
    // alone.
    bool counted_in_kept_texts;
    // Through the kept facts, the window and count without a search, bound
    // as `window` and `count` are; its other statements are empty, since a
    // list with kept facts is keyed by its order's day and searched so.
    std::optional<WindowStatements> facts;

    explicit IndexedStatements(ListDescription const& list,
                               std::function<std::string(std::string const&)> const& windowed = {});
};

// When a list's kept texts are made again: where the file lacks them or
// they were made by other statements (another version of the program), or
// also where they were made in another desktop language than the one in
// force.
enum class KeptWhen { missing, stale };

// A list whose kept texts are being made, a bounded number of rows at a
// time, each step a write of its own, so that other writes come between
// them. Its triggers are made before it begins, so that a write in between
// marks its rows and their texts are written again at once.
struct TextsMaking {
    ListDescription const* list;
    // The stamp the texts get once every row is written: what they are made
    // from, the desktop language included.
    std::string made;
    // The id of the last row written so far, none before the first step.
    std::optional<std::int64_t> after;
};

// Makes the list's triggers and tables and, where `when` asks for it,
// begins the making of its texts: their stamp says they are being made, so
// that until the making ends the list is searched without them
// (`KeptTextsRead`). Texts of other statements are dropped; those of the
// same statements, in another language or made in part, are written over
// by the steps, so that a change of language changes no schema. None where
// the file keeps the list as this program makes it.
Result<std::optional<TextsMaking>> begin_making(Pool& pool, ListDescription const& list, KeptWhen when);

// How many rows the list holds, each id once.
Result<std::int64_t> rows_of(Pool& pool, ListDescription const& list);

// Writes the texts of up to `rows` more rows of the list; answers how many
// it wrote. The step that finds no row left writes the stamp, unless the
// desktop language changed since the making began: the texts are then made
// again.
Result<std::int64_t> make_next_texts(Pool& pool, TextsMaking& making, std::int64_t rows);

// Makes the list's triggers and kept table with its texts, as `when` says,
// in one go; from then on the list's texts are kept.
Result<void> keep_list_index(Pool& pool, ListDescription const& list, KeptWhen when);

// Whether one request may search a list through its kept texts: they are
// whole and in the desktop language in force. It reads the stamp and the
// request's statements in one snapshot of the file (a read transaction of
// the connection, unless one is open), so that a making begun meanwhile
// never takes the texts from under a window or its count.
class KeptTextsRead {
public:
    [[nodiscard]] static Result<KeptTextsRead> begin(Connection& connection, ListDescription const& list);
    KeptTextsRead(KeptTextsRead&& other) noexcept;
    KeptTextsRead& operator=(KeptTextsRead&&) = delete;
    ~KeptTextsRead();

    // The search as the list's indexed statements bind it; none for an
    // empty search, and none while its texts are not made, or where a list
    // keyed by day holds an id its keys cannot: its plain statements
    // (`window_sql`, `count_sql`) then test the shown cells.
    std::optional<IndexedSearch> indexed_search(std::string_view search) const;
    // Whether its texts are made: only then may a count be read in them.
    bool made() const { return m_made; }

private:
    KeptTextsRead(Connection* opened, bool made);

    // The connection whose read transaction this opened, if it did.
    Connection* m_opened;
    bool m_made;
};

// Drops every trigger of the kept lists' names ("list_search_…") that none
// of `lists` makes: the file's schema check leaves those names to the
// program, so a restored file's trigger of such a name never runs.
Result<void> drop_unmade_triggers(Pool& pool, std::span<ListDescription const* const> lists);

// Writes again the texts of the kept lists' rows that the transaction's
// writes changed: run by the write queue before it keeps a write, inside
// that write's transaction.
Result<void> rewrite_changed_texts(Connection& transaction);

} // namespace quorbel::db
