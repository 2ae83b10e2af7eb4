#pragma once

#include <sqlite3.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The SQL functions through which a list's search matches what its rows
// show, added to every connection. A list binds its search as the pattern
// `contains_pattern` makes (records/list_window.hpp) and tests its columns
// with them:
//  - `LIKE` folds the letters of every script, not only A to Z, so "CAFFÈ"
//    finds "caffè"; the rest stays SQLite's (`%`, `_`, ESCAPE);
//  - `shown_date_like(pattern, stored)`: the stored date ("YYYY-MM-DD", with
//    a time or not) shown as the desktop language shows it contains the
//    search;
//  - `shown_date_time_like(pattern, stored)`: the same with the time a list
//    shows after the date ("17/12/2026, 08:30", in English "12/17/2026,
//    08:30 AM", in French "17/12/2026 08:30"), when one is stored;
//  - `shown_number_like(pattern, value [, after])`: the number shown with two
//    decimals and the language's decimal mark, no grouping, then `after` (a
//    unit, say), contains the search;
//  - `plain_number_like(pattern, value [, after])`: the same for the number
//    as a page writes a bare number ("4.5", "-18") in every language, which
//    the SQL `plain_number(value)` gives as text (text::plain_number);
//  - `shown_date(stored)`, `shown_date_time(stored)`, `shown_number(value)`:
//    the text a list shows for the value in the desktop language
//    (`shown_date_text`, `shown_number`), NULL for NULL;
//  - `folded_text(text)`: the text lower-cased as `folded_text` does;
//  - `shown_word(key)`: the text a page shows for that locale key
//    (db/shown_language.hpp);
//  - `search_after_number(pattern)`: what follows the number that begins
//    the search, as a pattern of texts beginning with it (see
//    `shown_quantity_possible`);
//  - `may_be_in_date(pattern)`: whether a stored date or time, or its shown
//    form (`shown_date_like`, `shown_date_time_like`), can contain the
//    search at all; a statement tests it before a scan of dates.
//  - `stored_date_time_ranges(pattern)`: the stretches of stored texts, as
//    a JSON array of [from, to) pairs, that hold every date or time whose
//    text or shown form with its time contains the search
//    (`stored_date_time_beginnings`), NULL when they are not known: a
//    statement reads those stretches of a column's index, not every row.
namespace quorbel::db {

struct ShownLanguage;

// The text with every letter in lower case, one code point at a time and the
// same in every locale, as a page's `toLowerCase` writes it: "CAFFÈ" becomes
// "caffè". Bytes that are not UTF-8 are kept as they are.
std::string folded_text(std::string_view text);

// The LIKE patterns, over stored dates, of the dates whose shown form in
// `language` ("17/12/2026", "12/17/2026"; also parted by "." where that is
// no decimal mark) contains `search`: in Italian "12/2026" gives
// "____-12-__%" and "2026-__-12%"; none when the search is no piece of a
// shown date or holds no mark (digits alone are matched against the stored
// date as they are).
std::vector<std::string> stored_date_patterns(std::string_view search, ShownLanguage const& language);

// The same for a date shown with its time ("17/12/2026, 08:30"; a 12-hour
// clock in English, "12/17/2026, 08:30 PM" from 20:30): "08:30" gives
// "____-__-___08:30%".
std::vector<std::string> stored_date_time_patterns(std::string_view search, ShownLanguage const& language);

// The number as a list shows it: two decimals, the decimal mark, no grouping.
std::string shown_number(double value, char decimal_mark);

// A stored date or time ("YYYY-MM-DD", a time "HH:MM" after a blank or a
// "T" or not) as the lists show it in `language`: the date alone
// ("17/12/2026", "12/17/2026", "17.12.2026"), or, `with_time`, followed by
// the time when one is stored ("17/12/2026, 08:30", "12/17/2026, 08:30 PM").
// Any other text is shown as it is.
std::string shown_date_text(std::string_view stored, ShownLanguage const& language, bool with_time);

// The SQL test of a row whose quantity column, shown with its unit (by the
// unit's id column, after `separator`), may contain the search bound as ?1.
// Made for a scan over every row of a table: a search without digits skips
// it whole, and the unit is looked up only for a search that holds more than
// digits and decimal marks (either, so that the statement stays the same in
// every language), on a row whose shown number ends where the search begins
// (`number_begins_search(pattern, value)`).
std::string shown_quantity_test(std::string_view quantity, std::string_view unit_id, std::string_view separator);

// The SQL test of a row whose date column `date` contains the search bound
// as ?1 as the lists show it: a stored date ("YYYY-MM-DD", with a time or
// not) as shown (`shown_date_like`; digits alone lie in the same runs of
// digits of the stored date as of the shown one, its time left out), never
// as stored ("2026-05-21" is no text a row shows); any other text (a column
// stored as sent) as it is.
std::string shown_date_test(std::string_view date);

// The same for a column a list shows with its time ("17/12/2026, 08:30"):
// never its seconds, nor the stored form. Digits alone are read in the
// stored hour, which a 12-hour clock shows otherwise ("08" of 20:30).
std::string shown_date_time_test(std::string_view time);

// The two halves of that test, each alone: a stored date contains the search
// as shown, for a statement that tests `may_be_in_date(?1)`
// itself, once; a text that is no stored date contains it as it is.
std::string stored_date_test(std::string_view date);
std::string undated_text_test(std::string_view date);

// The shown date test for a list that tests every row: the texts that are no
// stored date are looked for only while `table`, whose column `date` is
// (alias.column), holds one, which its partial index of them tells at once.
std::string shown_date_test_of(std::string_view table, std::string_view date);

// The rows that `select` ("SELECT … FROM table alias") reads whose date
// column `date` passes that test, found without testing every row: the
// stored dates are read through the column's index, and skipped whole for a
// search that no date can hold (`may_be_in_date`); the texts that are no
// stored date through the column's partial index of them.
std::string rows_with_shown_date(std::string_view select, std::string_view date);

// The rows whose date column `date` holds a text that is no stored date: a
// search that no date can hold may still lie in it. A column whose such
// rows are read (above and below) has a partial index on this very
// condition.
std::string undated_text(std::string_view date);

// Whether `column` of `table` holds such a text in any row, read from its
// partial index of them.
std::string holds_undated_text(std::string_view table, std::string_view column);

// The part of that quantity test that is the same for every row: whether any
// quantity shown with a unit (after `separator`) may contain the search at
// all. It holds a digit, and begins with what a number is written with (in
// any language) followed by nothing else or by the beginning of some unit's
// text (`search_after_number(pattern)`), or lies within some unit's own
// text. A statement that groups rows to test them tests this first, to skip
// the grouping.
std::string shown_quantity_possible(std::string_view separator);

// `from` (a table and its alias), read only when `gate` holds: a test the
// same for every row whose subqueries SQLite would run again on each row's
// turn (it tests such a test once, before any row, only when it holds no
// subquery). The gate is a table of one row or none, read first.
std::string gated(std::string_view gate, std::string_view from);

// Where `search` may lie within a stored date or time
// ("2026-12-17 08:30:00.000", "2026-12-17T08:30"), as LIKE compares it.
enum class StoredDatePlace {
    nowhere,
    // It can only begin one: "2024-05-0", "2024".
    beginning_only,
    // It may lie further in: "05-0", "08:30", "1".
    further_in,
};
StoredDatePlace place_in_stored_date(std::string_view search);

// Whether a stored date or time ("2026-12-17", "2026-12-17 08:30:00.000",
// "2026-12-17T08:30") or its shown form in `language` may contain `search`.
bool may_be_in_date(std::string_view search, ShownLanguage const& language);

// What every stored date or time whose text (`LIKE`) or whose form shown
// with its time (`shown_date_time_like`) contains `search` begins with: "19/12/2021, 07:00"
// gives "2021-12-19", "2024-05" gives itself. Any stored text that the
// patterns of its shown form match begins so, whatever follows. None when
// such a date or time may begin otherwise ("08:30", "12/2026" in Italian
// name no year); an empty list when none can hold the search.
std::optional<std::vector<std::string>> stored_date_time_beginnings(std::string_view search,
                                                                    ShownLanguage const& language);

void add_search_functions(sqlite3* handle);

} // namespace quorbel::db
