#include "records/list_window.hpp"

#include "ground/text.hpp"

#include <algorithm>

namespace quorbel {

std::optional<std::string> ListWindow::search_pattern() const
{
    if (search.empty())
        return std::nullopt;
    return contains_pattern(search);
}

std::optional<ListWindow> window_from(std::optional<std::int64_t> offset, std::optional<std::int64_t> limit,
                                      std::optional<std::string> const& search)
{
    if (!limit)
        return std::nullopt;
    return ListWindow {
        .offset = std::max<std::int64_t>(offset.value_or(0), 0),
        .limit = std::clamp<std::int64_t>(*limit, 1, kMaxWindowRows),
        .search = search ? std::string(text::trim(*search)) : std::string(),
    };
}

namespace {

std::string escaped_for_like(std::string_view text)
{
    std::string escaped;
    for (char const character : text) {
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
