/*
 * Checks a list query's window and builds the LIKE patterns used to search it. window_from refuses
 * or normalises what the caller asked; the resulting window then yields its search pattern and,
 * once its rows are read, the total where they reveal it.
 */
#include "records/list_window.hpp"

#include "ground/text.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace quorbel {

std::optional<std::string> ListWindow::search_pattern() const
{
    if (search.empty())
        return std::nullopt;
    return contains_pattern(search);
}

std::optional<WindowCount> ListWindow::count_told_by(std::size_t rows) const
{
    auto const held = static_cast<std::int64_t>(rows);
    // With offset 40 and limit 20, 7 rows give a total of 47, while 20 rows may have more after
    // them and need a real count.
    if (!uncounted && (held >= limit || (held == 0 && offset > 0)))
        return std::nullopt;
    return WindowCount { .total = offset + held };
}

AskedWindow window_from(std::optional<std::int64_t> offset, std::optional<std::int64_t> limit,
                        std::optional<std::string> const& search, std::string_view unkept)
{
    if (!limit) {
        if (!unkept.empty())
            return std::unexpected(fmt::format("`{}` needs a `limit`: without one the whole list is answered", unkept));
        return std::nullopt;
    }
    if (*limit < 1)
        return std::unexpected(fmt::format("invalid value: integer `{}`, expected a `limit` of at least 1", *limit));
    if (offset && *offset < 0)
        return std::unexpected(fmt::format("invalid value: integer `{}`, expected an `offset` of at least 0", *offset));
    // A view into the caller's search, copied only on return. The length is measured after
    // trimming, so outer blanks do not count towards the limit.
    auto const trimmed = search ? text::trim(*search) : std::string_view();
    if (auto const characters = text::character_count(trimmed); characters > kMostSearchCharacters)
        return std::unexpected(fmt::format("invalid length {}, expected a `search` of at most {} characters",
                                           characters, kMostSearchCharacters));
    return ListWindow {
        .offset = offset.value_or(0),
        .limit = std::min(*limit, kMaxWindowRows),
        .search = std::string(trimmed),
    };
}

namespace {

std::string escaped_for_like(std::string_view text)
{
    std::string escaped;
    for (char const character : text) {
        // The backslash is the escape character itself, so it needs escaping too: 5%_a becomes
        // 5\%\_a.
        if (character == '%' || character == '_' || character == '\\')
            escaped += '\\';
        escaped += character;
    }
    return escaped;
}

} // namespace

std::string contains_pattern(std::string_view text) { return "%" + escaped_for_like(text) + "%"; }

std::string starts_with_pattern(std::string_view text) { return escaped_for_like(text) + "%"; }

std::string ends_with_pattern(std::string_view text) { return "%" + escaped_for_like(text); }

std::string equal_pattern(std::string_view text) { return escaped_for_like(text); }

} // namespace quorbel
