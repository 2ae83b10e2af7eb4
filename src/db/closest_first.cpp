#include "db/closest_first.hpp"

#include <fmt/format.h>

namespace quorbel::db {

namespace {

// One part of the suggestions, the records whose kept text (the table "k")
// `holds`, found through the kept texts themselves or, `through_letters`,
// through the kept letters (as "m"), newest first. Where the newest come
// last by id, that index gives the part in that order, without a sort.
std::string kept_part(ListDescription const& list, std::string_view newest_first, std::string_view holds,
                      bool through_letters = false)
{
    auto const tables = std::string_view(list.from).substr(std::string_view("FROM ").size());
    auto const matched = through_letters ? std::string("m") : std::string("k");
    auto const kept_order = newest_first == fmt::format("{} DESC", list.index.id) ? matched + ".rowid DESC"
                                                                                  : std::string(newest_first);
    auto const letters = through_letters ? fmt::format("{} m CROSS JOIN ", letters_table(list)) : std::string();
    auto const joined = through_letters ? std::string(" AND k.rowid = m.rowid") : std::string();
    return fmt::format("SELECT * FROM (SELECT {} FROM {}{} k CROSS JOIN {} WHERE {}{} AND {} = k.rowid AND ({}) "
                       "ORDER BY {})",
                       list.record, letters, list.index.name, tables, holds, joined, list.index.id, plain_filters(list),
                       kept_order);
}

// The parts in turn, a compound reading each only as far as the window
// reaches: the line that is the text, then a line that begins with it and
// none that is it, then a match with neither, found through the kept
// letters for a text shorter than a trigram.
std::string closest_kept_sql(ListDescription const& list, std::string_view newest_first, bool lettered)
{
    if (list.index.name.empty())
        return {};
    auto const window = list.next_parameter;
    auto const matched = lettered ? fmt::format("{} MATCH ?1", letters_table(list)) : std::string("k.text MATCH ?1");
    return fmt::format(
        "{} UNION ALL {} UNION ALL {} LIMIT ?{} OFFSET ?{}", kept_part(list, newest_first, "k.text MATCH ?2"),
        kept_part(list, newest_first, fmt::format("k.text MATCH ?3 AND instr(k.text, ?{}) = 0", window + 3)),
        kept_part(list, newest_first, fmt::format("{} AND instr(k.text, ?{}) = 0", matched, window + 2), lettered),
        window, window + 1);
}

// The list in another order, which it names and which must outlive it.
ListDescription newest_of(ListDescription list, std::string const& order)
{
    list.order = order;
    return list;
}

// Where the kept texts are the listed rows' alone (a list whose filters
// take no parameter of their own and are kept as its fixed ones), and the
// newest are the greatest ids.
std::string newest_kept_sql(ListDescription const& list, std::string_view newest_first)
{
    if (list.index.name.empty() || list.filters != "1" || list.fixed_filters.empty()
        || newest_first != fmt::format("{} DESC", list.index.id))
        return {};
    return fmt::format("SELECT {} {} WHERE {} IN (SELECT rowid FROM {} ORDER BY rowid DESC LIMIT ?{} OFFSET ?{}) "
                       "ORDER BY {}",
                       list.record, list.from, list.index.id, list.index.name, list.next_parameter,
                       list.next_parameter + 1, newest_first);
}

} // namespace

ClosestFirst::ClosestFirst(ListDescription const& list, std::string_view newest_first)
    : list(list)
    , newest(window_sql(newest_of(list, fmt::format("ORDER BY {}", newest_first))))
    , newest_kept(newest_kept_sql(list, newest_first))
    , plain(window_sql(list))
    , kept { closest_kept_sql(list, newest_first, false), closest_kept_sql(list, newest_first, true) }
{
}

} // namespace quorbel::db
