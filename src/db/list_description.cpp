/*
 * Builds the SQL text of a list from its description and runs none of it. Each searched column
 * becomes a test on the same expression its cell is shown by, the tests are joined with OR into
 * one search condition, and that condition and the filters make the FROM and WHERE part that the
 * rows, window and count statements share. Callers bind ?1 to the search pattern or NULL, the
 * filters' values from ?2, then the window's limit and offset.
 */
#include "db/list_description.hpp"

#include <fmt/format.h>

namespace quorbel::db {

std::string shown_cell_sql(ListColumn const& column)
{
    switch (column.kind) {
    case CellKind::text:
    case CellKind::composite:
        return std::string(column.source);
    case CellKind::date:
        return fmt::format("shown_date({})", column.source);
    case CellKind::date_time:
        return fmt::format("shown_date_time({})", column.source);
    case CellKind::quantity_with_unit:
        // An empty unit is made NULL, which takes the blank before it along, so the number stands
        // alone with no blank at its end.
        return fmt::format("shown_number({}) || ifnull(' ' || nullif({}, ''), '')", column.source, column.unit);
    case CellKind::quantity_with_joined_unit:
        return fmt::format("shown_number({}) || ifnull({}, '')", column.source, column.unit);
    case CellKind::quantity:
        return fmt::format("shown_number({})", column.source);
    case CellKind::percentage:
        return fmt::format("shown_number({}) || '%'", column.source);
    case CellKind::company:
        // The alias keeps this table apart from a `companies` the list itself may join; an id of
        // no company gives NULL.
        return fmt::format("(SELECT shown_company.legal_name FROM companies shown_company "
                           "WHERE shown_company.id = {})",
                           column.source);
    case CellKind::badge:
        return fmt::format("shown_word({})", column.source);
    case CellKind::two_words:
        // A condition that is NULL shows `when_false`. The words go between quotes unescaped, so
        // they must hold none.
        return fmt::format("CASE WHEN {} THEN '{}' ELSE '{}' END", column.source, column.when_true, column.when_false);
    }
    return "NULL";
}

namespace {

// `text` with each fact it names and the id written as `fact(name)` gives
// them.
template <class Fact>
std::string with_facts(std::string_view text, ListDescription const& list, Fact&& fact)
{
    std::string written(text);
    auto const replace = [&](std::string const& named, std::string const& value) {
        // Looking on after the written value keeps a value that contains its own name from being
        // replaced without end.
        for (auto at = written.find(named); at != std::string::npos; at = written.find(named, at + value.size()))
            written.replace(at, named.size(), value);
    };
    for (auto const& kept : list.index.facts)
        replace("{" + std::string(kept.name) + "}", fact(kept));
    replace("{id}", fact(KeptFact { .name = "id", .source = list.index.id.empty() ? "id" : list.index.id }));
    return written;
}

// The brackets keep a source such as "a OR b" whole beside the operators around it.
std::string fact_source(KeptFact const& fact) { return "(" + std::string(fact.source) + ")"; }

std::string fact_kept(KeptFact const& fact) { return "facts." + std::string(fact.name); }

} // namespace

std::string plain_filters(ListDescription const& list)
{
    auto const filters = with_facts(list.filters, list, fact_source);
    if (list.fixed_filters.empty())
        return filters;
    // Brackets keep an OR on either side from reaching across the AND. Fact names are not replaced
    // in the fixed filters, which must use plain SQL.
    return fmt::format("({}) AND ({})", list.fixed_filters, filters);
}

std::string plain_order(ListDescription const& list) { return with_facts(list.order, list, fact_source); }

// ?1 is the search's, so a `next_parameter` of 2 means that the filters take none.
std::string kept_filters(ListDescription const& list)
{
    // Filters that take no parameter keep every kept row.
    return list.next_parameter == 2 ? std::string("1") : with_facts(list.filters, list, fact_kept);
}

std::string kept_order(ListDescription const& list) { return with_facts(list.order, list, fact_kept); }

namespace {

std::string contains_search(std::string_view shown) { return fmt::format("{} LIKE ?1 ESCAPE '\\'", shown); }

// Each word's test is the same for every row, and SQLite makes it once per
// run: only a search found in one word alone asks the row's source.
std::string two_words_test(ListColumn const& column)
{
    auto const in_true = contains_search(fmt::format("'{}'", column.when_true));
    auto const in_false = contains_search(fmt::format("'{}'", column.when_false));
    // With "present" and "not present", the search "present" lies in both and matches every row
    // unasked, while "not" asks for rows whose source is false or NULL.
    return fmt::format("CASE WHEN {0} THEN ({1} OR ({2}) IS TRUE) WHEN {1} THEN ({2}) IS NOT TRUE ELSE 0 END", in_true,
                       in_false, column.source);
}

} // namespace

std::string shown_cell_test(ListColumn const& column)
{
    if (column.kind == CellKind::two_words)
        return two_words_test(column);
    return contains_search(shown_cell_sql(column));
}

namespace {

// Each test brings its own " OR " in front, so the caller must write a first operand: "?1 IS NULL"
// or "0".
std::string searched_cells_test(std::span<ListColumn const> columns)
{
    std::string test;
    for (auto const& column : columns) {
        if (column.searched)
            test += " OR " + shown_cell_test(column);
    }
    return test;
}

} // namespace

std::string search_test(ListDescription const& list)
{
    std::string test = "(?1 IS NULL" + searched_cells_test(list.columns);
    if (!list.lines.columns.empty())
        test += fmt::format(" OR EXISTS (SELECT 1 {} AND (0{}))", list.lines.from,
                            searched_cells_test(list.lines.columns));
    return test + ")";
}

namespace {

std::string matching_rows(ListDescription const& list)
{
    return fmt::format("{} WHERE {} AND ({}) ", list.from, search_test(list), plain_filters(list));
}

} // namespace

std::string rows_sql(ListDescription const& list)
{
    return fmt::format("SELECT {} {}{} ", list.record, matching_rows(list), plain_order(list));
}

std::string window_sql(ListDescription const& list)
{
    // With filters on ?2 and ?3, `next_parameter` is 4: the limit is ?4 and the offset ?5.
    return fmt::format("{}LIMIT ?{} OFFSET ?{}", rows_sql(list), list.next_parameter, list.next_parameter + 1);
}

std::string count_sql(ListDescription const& list)
{
    return fmt::format("SELECT COUNT(*) AS total {}", matching_rows(list));
}

} // namespace quorbel::db
