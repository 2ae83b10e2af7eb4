#include "db/search_functions.hpp"

#include "db/shown_language.hpp"
#include "ground/text.hpp"

#include <fmt/format.h>
#include <glib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <iterator>
#include <optional>

namespace quorbel::db {

namespace {

bool is_ascii(std::string_view text)
{
    return std::ranges::all_of(text, [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
}

bool is_digit(char character) { return character >= '0' && character <= '9'; }

// Appends the lower-case form of the code point that starts `rest`, and gives
// the bytes it took.
std::size_t append_folded_code_point(std::string& out, std::string_view rest)
{
    auto const code_point = g_utf8_get_char_validated(rest.data(), static_cast<gssize>(rest.size()));
    if (code_point == static_cast<gunichar>(-1) || code_point == static_cast<gunichar>(-2)) {
        out += rest.front();
        return 1;
    }
    std::array<gchar, 6> written {};
    auto const length = g_unichar_to_utf8(g_unichar_tolower(code_point), written.data());
    out.append(written.data(), static_cast<std::size_t>(length));
    return static_cast<std::size_t>(g_utf8_next_char(rest.data()) - rest.data());
}

std::string_view text_of(sqlite3_value* value)
{
    auto const* text = reinterpret_cast<char const*>(sqlite3_value_text(value));
    if (!text)
        return {};
    return { text, static_cast<std::size_t>(sqlite3_value_bytes(value)) };
}

// What a function makes of its pattern stays the same for every row of one
// statement run, so it is made once and kept beside the statement.
template <class Made, class Make>
Made const& kept_for_statement(sqlite3_context* context, sqlite3_value* pattern, Made& fallback, Make make)
{
    if (auto const* kept = static_cast<Made const*>(sqlite3_get_auxdata(context, 0)))
        return *kept;
    sqlite3_set_auxdata(context, 0, new Made(make(text_of(pattern))),
                        [](void* made) { delete static_cast<Made*>(made); });
    // SQLite may drop it at once (a pattern that is no constant); asking
    // again tells.
    if (auto const* kept = static_cast<Made const*>(sqlite3_get_auxdata(context, 0)))
        return *kept;
    fallback = make(text_of(pattern));
    return fallback;
}

// The one character after ESCAPE, as SQLite's own LIKE requires it.
std::optional<unsigned int> escape_character(sqlite3_context* context, sqlite3_value* value)
{
    auto const text = text_of(value);
    if (sqlite3_value_type(value) == SQLITE_NULL)
        return std::nullopt;
    if (g_utf8_strlen(text.data(), static_cast<gssize>(text.size())) != 1) {
        sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
        return std::nullopt;
    }
    return g_utf8_get_char(text.data());
}

// A pattern as it is matched: folded, and whether it is all ASCII.
struct FoldedPattern {
    std::string text;
    bool ascii {};
};

FoldedPattern folded_pattern(std::string_view pattern)
{
    auto folded = folded_text(pattern);
    bool const ascii = is_ascii(folded);
    return { .text = std::move(folded), .ascii = ascii };
}

// `text` ends in a NUL, as SQLite's texts and std::string's do. SQLite's
// matcher folds A to Z itself; other letters need folding only where the
// pattern holds some: against an all-ASCII pattern they can only meet `_`,
// which takes any one character, folded or not.
bool folded_match(FoldedPattern const& pattern, std::string_view text, unsigned int escape)
{
    if (pattern.ascii || is_ascii(text))
        return sqlite3_strlike(pattern.text.c_str(), text.data(), escape) == 0;
    return sqlite3_strlike(pattern.text.c_str(), folded_text(text).c_str(), escape) == 0;
}

// like(pattern, value [, escape]): NULL when any of them is NULL.
void folded_like(sqlite3_context* context, int argument_count, sqlite3_value** arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL || sqlite3_value_type(arguments[1]) == SQLITE_NULL)
        return;
    unsigned int escape = 0;
    if (argument_count == 3) {
        auto const given = escape_character(context, arguments[2]);
        if (!given)
            return;
        escape = *given;
    }
    FoldedPattern fallback;
    auto const& pattern = kept_for_statement(context, arguments[0], fallback, folded_pattern);
    sqlite3_result_int(context, folded_match(pattern, text_of(arguments[1]), escape) ? 1 : 0);
}

// The search a `contains_pattern` was made from: its `%` ends taken off and
// its escapes undone.
std::string searched_text(std::string_view pattern)
{
    if (pattern.size() < 2 || !pattern.starts_with('%') || !pattern.ends_with('%'))
        return {};
    pattern = pattern.substr(1, pattern.size() - 2);
    std::string text;
    for (std::size_t at = 0; at < pattern.size(); ++at) {
        if (pattern[at] == '\\' && at + 1 < pattern.size())
            ++at;
        text += pattern[at];
    }
    return text;
}

// One character of a shown date or time: a digit of the stored text (at
// `stored_at`) or a mark, which stands for the stored character at
// `stored_at` only to say that the stored text reaches that far. A mark that
// is `of_hour` (a 12-hour clock's hour digit, "AM", "PM") shows the stored
// hour `hour` alone.
struct ShownCharacter {
    char mark;
    std::size_t stored_at;
    bool of_hour = false;
    int hour = 0;
};

using ShownForm = std::vector<ShownCharacter>;

// The date mark stands for "/" or, where it is no decimal mark, ".".
constexpr char kDateMark = '/';
// The stored form with every digit free: a date, then a time after any one
// character.
constexpr std::string_view kStoredSkeleton = "____-__-_____:__";

// "17/12/2026" or "12/17/2026" from "2026-12-17": the day (stored at 8) and
// the month (at 5) in the order's turn, then the year.
ShownForm shown_date(ShownLanguage::DateOrder order)
{
    bool const month_first = order == ShownLanguage::DateOrder::MonthDayYear;
    std::size_t const first = month_first ? 5 : 8;
    std::size_t const second = month_first ? 8 : 5;
    return { { 0, first },  { 0, first + 1 },  { kDateMark, first + 1 },
             { 0, second }, { 0, second + 1 }, { kDateMark, second + 1 },
             { 0, 0 },      { 0, 1 },          { 0, 2 },
             { 0, 3 } };
}

// The date with its time, from " 08:30:00" or "T08:30" after the stored
// date: "17/12/2026, 08:30" (the language's text between the two), or on a
// 12-hour clock "12/17/2026, 08:30 AM", one form for each stored hour.
std::vector<ShownForm> shown_date_times(ShownLanguage const& language)
{
    auto lead = shown_date(language.date_order);
    for (char const character : language.time_lead)
        lead.push_back({ character, 10 });
    if (!language.twelve_hour_clock) {
        lead.insert(lead.end(), { { 0, 11 }, { 0, 12 }, { ':', 13 }, { 0, 14 }, { 0, 15 } });
        return { lead };
    }
    std::vector<ShownForm> forms;
    for (int hour = 0; hour < 24; ++hour) {
        auto const shown_hour = fmt::format("{:02}", hour % 12 == 0 ? 12 : hour % 12);
        auto form = lead;
        form.insert(form.end(),
                    { { shown_hour[0], 11, true, hour },
                      { shown_hour[1], 12, true, hour },
                      { ':', 13 },
                      { 0, 14 },
                      { 0, 15 },
                      { ' ', 15 },
                      { hour < 12 ? 'A' : 'P', 15, true, hour },
                      { 'M', 15, true, hour } });
        forms.push_back(std::move(form));
    }
    return forms;
}

std::string_view date_marks(ShownLanguage const& language) { return language.decimal_mark == '.' ? "/" : "/."; }

char lower_case(char character)
{
    return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
}

// The stored pattern when the search lies on the shown form from `first`
// on: every digit on a digit, every mark on its mark (letters in either
// case, as LIKE takes them).
std::optional<std::string> pattern_at(ShownForm const& shown, std::size_t first, std::string_view search,
                                      char date_mark)
{
    std::string stored(kStoredSkeleton);
    std::size_t reached = 10;
    for (std::size_t index = 0; index < search.size(); ++index) {
        auto const& shown_character = shown[first + index];
        auto const mark = shown_character.mark;
        auto const character = search[index];
        if (mark == 0 && !is_digit(character))
            return std::nullopt;
        if (mark != 0 && lower_case(character) != lower_case(mark == kDateMark ? date_mark : mark))
            return std::nullopt;
        if (mark == 0)
            stored[shown_character.stored_at] = character;
        if (shown_character.of_hour) {
            stored[11] = static_cast<char>('0' + shown_character.hour / 10);
            stored[12] = static_cast<char>('0' + shown_character.hour % 10);
        }
        reached = std::max(reached, shown_character.stored_at + 1);
    }
    return stored.substr(0, reached) + "%";
}

// Digits alone are matched against the stored date as they are.
std::vector<std::string> stored_patterns(std::vector<ShownForm> const& forms, std::string_view search,
                                         ShownLanguage const& language)
{
    std::vector<std::string> patterns;
    if (std::ranges::all_of(search, is_digit))
        return patterns;
    auto const date_mark = search.find_first_of(date_marks(language));
    char const mark = date_mark == std::string_view::npos ? kDateMark : search[date_mark];
    for (auto const& shown : forms) {
        for (std::size_t first = 0; first + search.size() <= shown.size(); ++first) {
            auto pattern = pattern_at(shown, first, search, mark);
            if (pattern && std::ranges::find(patterns, *pattern) == patterns.end())
                patterns.push_back(std::move(*pattern));
        }
    }
    return patterns;
}

// shown_date_time_like(pattern, stored): whether the stored date or time,
// shown with its time as the desktop language writes it when the statement
// began, contains the search.
void shown_date_time_like(sqlite3_context* context, int, sqlite3_value** arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL || sqlite3_value_type(arguments[1]) == SQLITE_NULL)
        return;
    std::vector<std::string> fallback;
    auto const& patterns = kept_for_statement(context, arguments[0], fallback, [](std::string_view pattern) {
        return stored_date_time_patterns(searched_text(pattern), *shown_language());
    });
    auto const stored = text_of(arguments[1]);
    auto const found = std::ranges::any_of(
        patterns, [&](std::string const& pattern) { return sqlite3_strlike(pattern.c_str(), stored.data(), 0) == 0; });
    sqlite3_result_int(context, found ? 1 : 0);
}

// How many characters that begin `text` are what a number is written with:
// digits, the decimal mark, a minus.
std::size_t number_length(std::string_view text, char decimal_mark)
{
    auto const end = std::ranges::find_if_not(text, [decimal_mark](char character) {
        return is_digit(character) || character == '-' || character == decimal_mark;
    });
    return static_cast<std::size_t>(end - text.begin());
}

// What shown_number_like keeps of its pattern: the folded pattern and
// whether it holds only what a number is written with, without which the
// number cannot match: none is written when it cannot. The decimal mark is
// the one in force when the statement began.
struct NumberSearch {
    FoldedPattern pattern;
    bool number_only {};
    char decimal_mark {};
};

// shown_number_like(pattern, value): whether the number as a list shows it
// in the desktop language contains the search.
void shown_number_like(sqlite3_context* context, int, sqlite3_value** arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL || sqlite3_value_type(arguments[1]) == SQLITE_NULL)
        return;
    NumberSearch fallback;
    auto const& search = kept_for_statement(context, arguments[0], fallback, [](std::string_view pattern) {
        auto const text = searched_text(pattern);
        char const decimal_mark = shown_language()->decimal_mark;
        return NumberSearch { .pattern = folded_pattern(pattern),
                              .number_only = number_length(text, decimal_mark) == text.size(),
                              .decimal_mark = decimal_mark };
    });
    if (!search.number_only) {
        sqlite3_result_int(context, 0);
        return;
    }
    auto const shown = shown_number(sqlite3_value_double(arguments[1]), search.decimal_mark);
    sqlite3_result_int(context, folded_match(search.pattern, shown, '\\') ? 1 : 0);
}

// plain_number(value): the number as a page writes it; NULL for NULL.
void plain_number_text(sqlite3_context* context, int, sqlite3_value** arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL)
        return;
    auto const written = text::plain_number(sqlite3_value_double(arguments[0]));
    sqlite3_result_text(context, written.data(), static_cast<int>(written.size()), SQLITE_TRANSIENT);
}

// shown_date(stored), shown_date_time(stored), shown_number(value): the
// text a list shows in the desktop language; NULL for NULL.
void result_text(sqlite3_context* context, std::string const& text)
{
    sqlite3_result_text(context, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

template <bool with_time>
void shown_date_function(sqlite3_context* context, int, sqlite3_value** arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL)
        return;
    result_text(context, shown_date_text(text_of(arguments[0]), *shown_language(), with_time));
}

void shown_number_function(sqlite3_context* context, int, sqlite3_value** arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL)
        return;
    result_text(context, shown_number(sqlite3_value_double(arguments[0]), shown_language()->decimal_mark));
}

// folded_text(text): the text lower-cased as `folded_text` does, NULL for
// NULL.
void folded_text_function(sqlite3_context* context, int, sqlite3_value** arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL)
        return;
    result_text(context, folded_text(text_of(arguments[0])));
}

// lettered(text): the text as `lettered_text` writes it, NULL for NULL.
void lettered_function(sqlite3_context* context, int, sqlite3_value** arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL)
        return;
    result_text(context, lettered_text(text_of(arguments[0])));
}

// shown_word(key): the text the pages show for the locale key in the
// desktop language, NULL for a key no search uses.
void shown_word(sqlite3_context* context, int, sqlite3_value** arguments)
{
    auto const language = shown_language();
    auto const word = language->words.find(text_of(arguments[0]));
    if (word == language->words.end())
        return;
    sqlite3_result_text(context, word->second.data(), static_cast<int>(word->second.size()), SQLITE_TRANSIENT);
}

} // namespace

namespace {

// Where the character that begins at `at` ends, as SQLite's trigram index
// reads characters: a byte from 0xC0 on takes the continuation bytes after it.
std::size_t character_end(std::string_view text, std::size_t at)
{
    auto end = at + 1;
    if (static_cast<unsigned char>(text[at]) >= 0xC0)
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            ++end;
    return end;
}

} // namespace

std::string lettered_text(std::string_view text)
{
    std::string lettered;
    lettered.reserve(text.size() * 2 + 1);
    lettered += kLetterMark;
    for (std::size_t at = 0; at < text.size();) {
        auto const end = character_end(text, at);
        lettered.append(text.substr(at, end - at));
        lettered += kLetterMark;
        at = end;
    }
    return lettered;
}

std::size_t trigram_characters(std::string_view text)
{
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); at = character_end(text, at))
        ++count;
    return count;
}

std::string folded_text(std::string_view text)
{
    std::string folded;
    folded.reserve(text.size());
    while (!text.empty()) {
        auto const byte = static_cast<unsigned char>(text.front());
        if (byte < 0x80) {
            folded += static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte);
            text.remove_prefix(1);
        } else {
            text.remove_prefix(append_folded_code_point(folded, text));
        }
    }
    return folded;
}

std::vector<std::string> stored_date_time_patterns(std::string_view search, ShownLanguage const& language)
{
    return stored_patterns(shown_date_times(language), search, language);
}

namespace {

// The value in hundredths, as the pages' number formats round it: the
// shortest decimal that reads back as the value ("1.005" for the double
// nearest it), rounded half away from zero. Rounding the binary value, as
// fmt does, would write 1.00 there and, at an exact tie, round to even
// ("25.12" for 25.125) where a row shows "25,13".
std::string hundredths_of(double magnitude)
{
    std::array<char, 40> buffer {};
    auto const written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                       std::chars_format::scientific);
    std::string_view const shortest(buffer.data(), written.ptr);
    auto const mark = shortest.find('e');
    std::string digits;
    std::ranges::copy_if(shortest.substr(0, mark), std::back_inserter(digits), is_digit);
    auto exponent_text = shortest.substr(mark + 1);
    if (exponent_text.starts_with('+'))
        exponent_text.remove_prefix(1);
    int exponent = 0;
    std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);
    // The digits of the whole hundredths: the leading digit is in units of
    // 10^exponent, so 10^exponent hundredths has exponent + 3 digits.
    auto const whole = exponent + 3;
    auto const kept = static_cast<std::size_t>(std::max(whole, 0));
    std::string hundredths = digits.substr(0, kept);
    hundredths.resize(std::max<std::size_t>(kept, 1), '0');
    if (whole >= 0 && kept < digits.size() && digits[kept] >= '5') {
        auto carry = std::find_if(hundredths.rbegin(), hundredths.rend(), [](char digit) { return digit != '9'; });
        std::fill(hundredths.rbegin(), carry, '0');
        if (carry == hundredths.rend())
            hundredths.insert(hundredths.begin(), '1');
        else
            ++*carry;
    }
    return hundredths;
}

} // namespace

std::string shown_number(double value, char decimal_mark)
{
    if (!std::isfinite(value))
        return fmt::format("{:.2f}", value);
    auto hundredths = hundredths_of(std::abs(value));
    if (hundredths.size() < 3)
        hundredths.insert(0, 3 - hundredths.size(), '0');
    hundredths.insert(hundredths.end() - 2, decimal_mark);
    return (std::signbit(value) ? "-" : "") + hundredths;
}

namespace {

bool digits_at(std::string_view text, std::size_t at, std::size_t count)
{
    return text.size() >= at + count && std::ranges::all_of(text.substr(at, count), is_digit);
}

bool holds_stored_date(std::string_view text)
{
    return digits_at(text, 0, 4) && text[4] == '-' && digits_at(text, 5, 2) && text[7] == '-' && digits_at(text, 8, 2);
}

bool holds_stored_time(std::string_view text)
{
    return text.size() >= 16 && (text[10] == ' ' || text[10] == 'T') && digits_at(text, 11, 2) && text[13] == ':'
        && digits_at(text, 14, 2);
}

std::string shown_time(std::string_view stored, ShownLanguage const& language)
{
    auto const minutes = stored.substr(14, 2);
    if (!language.twelve_hour_clock)
        return fmt::format("{}:{}", stored.substr(11, 2), minutes);
    int const hour = (stored[11] - '0') * 10 + (stored[12] - '0');
    return fmt::format("{:02}:{} {}", hour % 12 == 0 ? 12 : hour % 12, minutes, hour < 12 ? "AM" : "PM");
}

} // namespace

std::string shown_date_text(std::string_view stored, ShownLanguage const& language, bool with_time)
{
    if (!holds_stored_date(stored))
        return std::string(stored);
    auto const day = stored.substr(8, 2);
    auto const month = stored.substr(5, 2);
    bool const month_first = language.date_order == ShownLanguage::DateOrder::MonthDayYear;
    auto shown = fmt::format("{1}{0}{2}{0}{3}", language.date_mark, month_first ? month : day,
                             month_first ? day : month, stored.substr(0, 4));
    if (with_time && holds_stored_time(stored))
        shown += fmt::format("{}{}", language.time_lead, shown_time(stored, language));
    return shown;
}

void add_search_functions(sqlite3* handle)
{
    constexpr int kFlags = SQLITE_UTF8 | SQLITE_INNOCUOUS;
    // The shown forms follow the desktop language, which may change between
    // two runs of one statement: only LIKE and the plain numbers give the
    // same for the same arguments always. A shown word is marked as LIKE is
    // all the same: it stays the same within one run, and so SQLite reads it
    // once at the start of each run (a badge's test costs no call per row),
    // as the literal it replaced; no index or schema uses it.
    constexpr int kSameAlways = kFlags | SQLITE_DETERMINISTIC;
    sqlite3_create_function(handle, "like", 2, kSameAlways, nullptr, folded_like, nullptr, nullptr);
    sqlite3_create_function(handle, "like", 3, kSameAlways, nullptr, folded_like, nullptr, nullptr);
    sqlite3_create_function(handle, "shown_date_time_like", 2, kFlags, nullptr, shown_date_time_like, nullptr, nullptr);
    sqlite3_create_function(handle, "plain_number", 1, kSameAlways, nullptr, plain_number_text, nullptr, nullptr);
    sqlite3_create_function(handle, "shown_number_like", 2, kFlags, nullptr, shown_number_like, nullptr, nullptr);
    sqlite3_create_function(handle, "shown_date", 1, kFlags, nullptr, shown_date_function<false>, nullptr, nullptr);
    sqlite3_create_function(handle, "shown_date_time", 1, kFlags, nullptr, shown_date_function<true>, nullptr, nullptr);
    sqlite3_create_function(handle, "shown_number", 1, kFlags, nullptr, shown_number_function, nullptr, nullptr);
    sqlite3_create_function(handle, "folded_text", 1, kSameAlways, nullptr, folded_text_function, nullptr, nullptr);
    sqlite3_create_function(handle, "lettered", 1, kSameAlways, nullptr, lettered_function, nullptr, nullptr);
    sqlite3_create_function(handle, "shown_word", 1, kSameAlways, nullptr, shown_word, nullptr, nullptr);
}

} // namespace quorbel::db
