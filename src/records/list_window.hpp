#pragma once

#include <boost/describe.hpp>
#include <boost/mp11/algorithm.hpp>

#include <algorithm>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

// The one way a list that grows with time is read: a window of its rows,
// newest first, of those that match a search and the list's own filters. A
// list's query record carries the optional keys `offset`, `limit` and
// `search` beside its filters; the desktop command reads them from its
// arguments and the REST route from its query string. A caller that gives no
// `limit` asks for the whole list as it always was.
namespace quorbel {

// The most rows one window holds, whatever the caller asks.
inline constexpr std::int64_t kMaxWindowRows = 200;

// The most characters a search may hold: more than any cell a list shows. A
// contains-match costs in proportion to the search's length times each
// text's, so a pasted page of text would keep a pooled connection busy for
// minutes while it matches nothing anyway.
inline constexpr std::size_t kMostSearchCharacters = 500;

// How many rows match a window's search and filters, exactly: the count a
// list shows ("di N", "N controlli") and prints is one a user acts on. A
// list's window record extends it and names its fields after `rows`, so
// that its JSON reads {"rows": [...], "total": N}.
struct WindowCount {
    std::int64_t total {};
};

// The most rows one part of a print reads at once: a print reads its rows in
// the list's order a part at a time, each part one window no count goes with.
inline constexpr std::int64_t kMaxPrintPartRows = 1000;

struct ListWindow {
    std::int64_t offset {};
    std::int64_t limit { kMaxWindowRows };
    // Trimmed; empty matches every row.
    std::string search;

    // The `LIKE ? ESCAPE '\'` pattern of rows whose text contains the
    // search, or none (bound as NULL) when there is no search.
    std::optional<std::string> search_pattern() const;

    // Whether the window is one part of a print, whose rows alone are asked:
    // the page knows the count from the list it shows, so none is read.
    bool uncounted {};

    // The count, when the window's own `rows` tell it: a window shorter than
    // its limit holds the last matches (unless it is empty past the first
    // row, where the offset may lie beyond the last match); a part of a
    // print answers the rows it holds.
    std::optional<WindowCount> count_told_by(std::size_t rows) const;
};

// How a list's query asked to be answered: one window, or the whole list (no
// window) when it gives no `limit`. Refused, with the reason as the caller is
// told it: a `limit` below 1, an `offset` below 0, and without a `limit` any
// `offset`, `search` or filter the whole list does not keep, which it would
// otherwise drop unseen, and a search longer than kMostSearchCharacters. A
// limit above kMaxWindowRows is held to it.
using AskedWindow = std::expected<std::optional<ListWindow>, std::string>;

// `unkept` names a key the query gives that the whole list would drop, if any.
AskedWindow window_from(std::optional<std::int64_t> offset, std::optional<std::int64_t> limit,
                        std::optional<std::string> const& search, std::string_view unkept);

// The filters a list's whole answer keeps to; a query record declares its own
// by a function `filters_of_whole_list(Query const*)` beside it.
template <class Query>
constexpr std::span<std::string_view const> whole_list_filters()
{
    if constexpr (requires { filters_of_whole_list(static_cast<Query const*>(nullptr)); })
        return filters_of_whole_list(static_cast<Query const*>(nullptr));
    else
        return {};
}

template <class Query>
std::string_view first_unkept_key(Query const& query)
{
    using Members = boost::describe::describe_members<Query, boost::describe::mod_public>;
    std::string_view unkept;
    boost::mp11::mp_for_each<Members>([&](auto member) {
        using Field = std::remove_cvref_t<decltype(query.*member.pointer)>;
        if constexpr (requires(Field const& field) { field.has_value(); }) {
            std::string_view const name = member.name;
            if (unkept.empty() && (query.*member.pointer).has_value() && name != "limit"
                && std::ranges::find(whole_list_filters<Query>(), name) == whole_list_filters<Query>().end())
                unkept = name;
        }
    });
    return unkept;
}

template <class Query>
AskedWindow window_of(Query const& query)
{
    return window_from(query.offset, query.limit, query.search,
                       query.limit ? std::string_view() : first_unkept_key(query));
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
