#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The one way a list that grows with time is read: a window of its rows,
// newest first, of those that match a search and the list's own filters. A
// list's query record carries the optional keys `offset`, `limit` and
// `search` beside its filters; the desktop command reads them from its
// arguments and the REST route from its query string. A caller that gives no
// `limit` asks for the whole list as it always was.
namespace quorbel {

// The most rows one window holds, whatever the caller asks.
inline constexpr std::int64_t kMaxWindowRows = 200;

struct ListWindow {
    std::int64_t offset {};
    std::int64_t limit { kMaxWindowRows };
    // Trimmed; empty matches every row.
    std::string search;

    // The `LIKE ? ESCAPE '\'` pattern of rows whose text contains the
    // search, or none (bound as NULL) when there is no search.
    std::optional<std::string> search_pattern() const;
};

// The window a caller asked for, or none without a limit. An offset below 0
// counts as 0 and the limit is held within 1 .. kMaxWindowRows.
std::optional<ListWindow> window_from(std::optional<std::int64_t> offset, std::optional<std::int64_t> limit,
                                      std::optional<std::string> const& search);

template <class Query>
std::optional<ListWindow> window_of(Query const& query)
{
    return window_from(query.offset, query.limit, query.search);
}

// A `LIKE ... ESCAPE '\'` pattern that matches text containing `text`
// literally: its `%`, `_` and `\` are escaped.
std::string contains_pattern(std::string_view text);
// The same for text that begins with `text`, ends with it, or is it (the
// letters A to Z in either case, as LIKE compares).
std::string starts_with_pattern(std::string_view text);
std::string ends_with_pattern(std::string_view text);
std::string equal_pattern(std::string_view text);

} // namespace quorbel
