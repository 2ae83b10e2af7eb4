#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>
#include <vector>

// The SQL functions through which a list's search matches what its rows
// show, added to every connection. A list binds its search as the pattern
// `contains_pattern` makes (records/list_window.hpp) and tests its columns
// with them:
//  - `LIKE` folds the letters of every script, not only A to Z, so "CAFFÈ"
//    finds "caffè"; the rest stays SQLite's (`%`, `_`, ESCAPE);
//  - `shown_date_time_like(pattern, stored)`: the stored date or time
//    ("YYYY-MM-DD", with a time or not) shown as the desktop language shows
//    it, with the time a list shows after the date ("17/12/2026, 08:30", in
//    English "12/17/2026, 08:30 AM", in French "17/12/2026 08:30") when one
//    is stored, contains the search;
//  - `shown_number_like(pattern, value)`: the number shown with two
//    decimals and the language's decimal mark, no grouping, contains the
//    search;
//  - `plain_number(value)`: the number as a page writes a bare number
//    ("4.5", "-18") in every language (text::plain_number);
//  - `shown_date(stored)`, `shown_date_time(stored)`, `shown_number(value)`:
//    the text a list shows for the value in the desktop language
//    (`shown_date_text`, `shown_number`), NULL for NULL;
//  - `folded_text(text)`: the text lower-cased as `folded_text` does;
//  - `lettered(text)`: the text as `lettered_text` writes it;
//  - `shown_word(key)`: the text a page shows for that locale key
//    (db/shown_language.hpp).
namespace quorbel::db {

struct ShownLanguage;

// The text with every letter in lower case, one code point at a time and the
// same in every locale, as a page's `toLowerCase` writes it: "CAFFÈ" becomes
// "caffè". Bytes that are not UTF-8 are kept as they are.
std::string folded_text(std::string_view text);

// The mark `lettered_text` sets around each character.
inline constexpr char kLetterMark = '\x01';

// The text with a mark before its first character and after each, the
// characters taken as SQLite's trigram index takes them (a byte from 0xC0
// on with the continuation bytes after it): in a trigram index of such
// texts every character ("\x01c\x01") and every two characters that follow
// each other ("c\x01d") is one trigram.
std::string lettered_text(std::string_view text);

// How many characters the text holds, taken as `lettered_text` takes them.
std::size_t trigram_characters(std::string_view text);

// The LIKE patterns, over stored dates and times, of those whose form shown
// with its time in `language` ("17/12/2026, 08:30"; a 12-hour clock in
// English, "12/17/2026, 08:30 PM" from 20:30; the date also parted by "."
// where that is no decimal mark) contains `search`: "08:30" gives
// "____-__-___08:30%"; none when the search is no piece of such a form or
// holds no mark (digits alone are matched against the stored text as they
// are).
std::vector<std::string> stored_date_time_patterns(std::string_view search, ShownLanguage const& language);

// The number as a list shows it: two decimals, the decimal mark, no grouping.
std::string shown_number(double value, char decimal_mark);

// A stored date or time ("YYYY-MM-DD", a time "HH:MM" after a blank or a
// "T" or not) as the lists show it in `language`: the date alone
// ("17/12/2026", "12/17/2026", "17.12.2026"), or, `with_time`, followed by
// the time when one is stored ("17/12/2026, 08:30", "12/17/2026, 08:30 PM").
// Any other text is shown as it is.
std::string shown_date_text(std::string_view stored, ShownLanguage const& language, bool with_time);

void add_search_functions(sqlite3* handle);

} // namespace quorbel::db
