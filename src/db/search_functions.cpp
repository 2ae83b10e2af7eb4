#include "db/search_functions.hpp"

#include "db/shown_language.hpp"

#include <fmt/format.h>
#include <glib.h>

#include <algorithm>
#include <array>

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
    sqlite3_set_auxdata(context, 0, new Made(make(text_of(pattern))), [](void* made) { delete static_cast<Made*>(made); });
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

// Where each field of a shown date sits in the stored form "YYYY-MM-DD".
struct DateField {
    std::size_t width;
    std::size_t stored_at;
};
constexpr DateField kDay { 2, 8 };
constexpr DateField kMonth { 2, 5 };
constexpr DateField kYear { 4, 0 };
using ShownDateFields = std::array<DateField, 3>;

ShownDateFields shown_date_fields(ShownLanguage::DateOrder order)
{
    if (order == ShownLanguage::DateOrder::MonthDayYear)
        return { kMonth, kDay, kYear };
    return { kDay, kMonth, kYear };
}

std::string_view date_marks(ShownLanguage const& language) { return language.decimal_mark == '.' ? "/" : "/."; }

std::vector<std::string_view> pieces_between_marks(std::string_view search, std::string_view marks)
{
    auto const mark = search.find_first_of(marks);
    if (mark == std::string_view::npos)
        return {};
    char const separator = search[mark];
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t at = 0; at <= search.size(); ++at) {
        if (at == search.size() || search[at] == separator) {
            pieces.push_back(search.substr(start, at - start));
            start = at + 1;
        } else if (!is_digit(search[at])) {
            return {};
        }
    }
    return pieces;
}

// The stored pattern when the pieces lie on the shown fields from `first`
// on: the first piece ends its field, the last begins its own, those between
// fill theirs.
std::optional<std::string> pattern_from_field(std::vector<std::string_view> const& pieces, ShownDateFields const& fields,
                                              std::size_t first)
{
    std::string stored = "____-__-__";
    for (std::size_t index = 0; index < pieces.size(); ++index) {
        auto const piece = pieces[index];
        auto const field = fields[first + index];
        if (piece.size() > field.width || (index > 0 && index + 1 < pieces.size() && piece.size() != field.width))
            return std::nullopt;
        auto const at = index == 0 ? field.stored_at + field.width - piece.size() : field.stored_at;
        stored.replace(at, piece.size(), piece);
    }
    return stored + "%";
}

void shown_date_like(sqlite3_context* context, int, sqlite3_value** arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL || sqlite3_value_type(arguments[1]) == SQLITE_NULL)
        return;
    std::vector<std::string> fallback;
    auto const& patterns = kept_for_statement(context, arguments[0], fallback, [](std::string_view pattern) {
        return stored_date_patterns(searched_text(pattern), *shown_language());
    });
    if (patterns.empty()) {
        sqlite3_result_int(context, 0);
        return;
    }
    auto const stored = text_of(arguments[1]);
    auto const found = std::ranges::any_of(patterns, [&](std::string const& pattern) {
        return sqlite3_strlike(pattern.c_str(), stored.data(), 0) == 0;
    });
    sqlite3_result_int(context, found ? 1 : 0);
}

// What shown_number_like keeps of its pattern: the folded pattern, whether
// it holds a digit at all, without which no shown number can match and none
// is written, and the decimal mark in force when the statement began.
struct NumberSearch {
    FoldedPattern pattern;
    bool has_digit {};
    char decimal_mark {};
};

void shown_number_like(sqlite3_context* context, int argument_count, sqlite3_value** arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL || sqlite3_value_type(arguments[1]) == SQLITE_NULL)
        return;
    NumberSearch fallback;
    auto const& search = kept_for_statement(context, arguments[0], fallback, [](std::string_view pattern) {
        return NumberSearch { .pattern = folded_pattern(pattern),
                              .has_digit = std::ranges::any_of(pattern, is_digit),
                              .decimal_mark = shown_language()->decimal_mark };
    });
    if (!search.has_digit) {
        sqlite3_result_int(context, 0);
        return;
    }
    auto shown = shown_number(sqlite3_value_double(arguments[1]), search.decimal_mark);
    if (argument_count == 3)
        shown += text_of(arguments[2]);
    sqlite3_result_int(context, folded_match(search.pattern, shown, '\\') ? 1 : 0);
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

std::vector<std::string> stored_date_patterns(std::string_view search, ShownLanguage const& language)
{
    auto const pieces = pieces_between_marks(search, date_marks(language));
    auto const fields = shown_date_fields(language.date_order);
    std::vector<std::string> patterns;
    if (pieces.size() < 2 || pieces.size() > fields.size())
        return patterns;
    for (std::size_t first = 0; first + pieces.size() <= fields.size(); ++first) {
        if (auto pattern = pattern_from_field(pieces, fields, first))
            patterns.push_back(std::move(*pattern));
    }
    return patterns;
}

std::string shown_number(double value, char decimal_mark)
{
    auto shown = fmt::format("{:.2f}", value);
    std::ranges::replace(shown, '.', decimal_mark);
    return shown;
}

std::string shown_quantity_test(std::string_view quantity, std::string_view unit_id, std::string_view separator)
{
    return fmt::format("(?1 GLOB '*[0-9]*' AND (shown_number_like(?1, {0}) OR (?1 GLOB '*[^0-9,.%]*' "
                       "AND shown_number_like(?1, {0}, '{2}' || ifnull((SELECT u.symbol FROM units_of_measure u "
                       "WHERE u.id = {1}), '')))))",
                       quantity, unit_id, separator);
}

void add_search_functions(sqlite3* handle)
{
    constexpr int kFlags = SQLITE_UTF8 | SQLITE_INNOCUOUS;
    // The shown forms follow the desktop language, which may change between
    // two runs of one statement: only LIKE gives the same for the same
    // arguments always. A shown word is marked as LIKE is all the same: it
    // stays the same within one run, and so SQLite reads it once at the
    // start of each run (a badge's test costs no call per row), as the
    // literal it replaced; no index or schema uses it.
    sqlite3_create_function(handle, "like", 2, kFlags | SQLITE_DETERMINISTIC, nullptr, folded_like, nullptr, nullptr);
    sqlite3_create_function(handle, "like", 3, kFlags | SQLITE_DETERMINISTIC, nullptr, folded_like, nullptr, nullptr);
    sqlite3_create_function(handle, "shown_date_like", 2, kFlags, nullptr, shown_date_like, nullptr, nullptr);
    sqlite3_create_function(handle, "shown_number_like", 2, kFlags, nullptr, shown_number_like, nullptr, nullptr);
    sqlite3_create_function(handle, "shown_number_like", 3, kFlags, nullptr, shown_number_like, nullptr, nullptr);
    sqlite3_create_function(handle, "shown_word", 1, kFlags | SQLITE_DETERMINISTIC, nullptr, shown_word, nullptr, nullptr);
}

} // namespace quorbel::db
