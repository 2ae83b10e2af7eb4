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
        return fmt::format("shown_number({}) || ifnull(' ' || nullif({}, ''), '')", column.source, column.unit);
    case CellKind::quantity_with_joined_unit:
        return fmt::format("shown_number({}) || ifnull({}, '')", column.source, column.unit);
    case CellKind::quantity:
        return fmt::format("shown_number({})", column.source);
    case CellKind::percentage:
        return fmt::format("shown_number({}) || '%'", column.source);
    case CellKind::company:
        return fmt::format("(SELECT shown_company.legal_name FROM companies shown_company "
                           "WHERE shown_company.id = {})",
                           column.source);
    case CellKind::badge:
        return fmt::format("shown_word({})", column.source);
    }
    return "NULL";
}

std::string shown_cell_test(ListColumn const& column)
{
    return fmt::format("{} LIKE ?1 ESCAPE '\\'", shown_cell_sql(column));
}

namespace {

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
    return fmt::format("{} WHERE {} AND ({}) ", list.from, search_test(list), list.filters);
}

} // namespace

std::string rows_sql(ListDescription const& list)
{
    return fmt::format("SELECT {} {}{} ", list.record, matching_rows(list), list.order);
}

std::string window_sql(ListDescription const& list)
{
    return fmt::format("{}LIMIT ?{} OFFSET ?{}", rows_sql(list), list.next_parameter, list.next_parameter + 1);
}

std::string count_sql(ListDescription const& list)
{
    return fmt::format("SELECT COUNT(*) AS total {}", matching_rows(list));
}

} // namespace quorbel::db
