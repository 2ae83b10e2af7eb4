#include "repositories/document_reference_repository.hpp"

#include "db/row_reading.hpp"

#include <algorithm>
#include <array>

namespace quorbel::document_reference_repository {

namespace {

// One kind of record a document may refer to: the records the choice
// offers (`offered`, a FROM ... WHERE clause) and how each is labelled.
struct ReferenceKind {
    std::string_view table;
    std::string_view id;
    std::string_view label;
    // What a user types in full to name one record.
    std::string_view key;
    // Whether the label contains the search (?1, its pattern; ?2, the
    // typed text), when the label's own LIKE would be slow.
    std::string_view matching;
    std::string_view offered;
    std::string_view whole_order;
    std::string_view newest_first;
};

constexpr std::string_view kNonConformities = "delivery_control_issues";
constexpr std::string_view kLots = "lots";
constexpr std::string_view kIncidents = "temperature_incidents";

// A NULL text is labelled as an empty one.
constexpr std::array<ReferenceKind, 3> kKinds { {
    {
        .table = kNonConformities,
        .id = "dci.id",
        .label = "'[' || COALESCE(dc.protocol_number, '') || '] ' || COALESCE(dci.description, '')",
        .key = "dc.protocol_number",
        .matching = {},
        .offered = "FROM delivery_control_issues dci INNER JOIN delivery_controls dc ON dc.id = dci.delivery_control_id "
                   "WHERE dci.issue_type_id IS NOT NULL",
        .whole_order = "dc.protocol_number, dci.id",
        .newest_first = "dci.id DESC",
    },
    {
        .table = kLots,
        .id = "l.id",
        .label = "COALESCE(f.name, '') || ' - ' || COALESCE(l.number, '')",
        .key = "l.number",
        // The same as the label's LIKE, but on the lot's own columns, so
        // that each lot is judged before it is joined: a text without a
        // blank or a dash lies within the food's name or the lot's number,
        // never across the " - " between them.
        .matching = "(l.number LIKE ?1 ESCAPE '\\' "
                    "OR l.food_id IN (SELECT id FROM foods WHERE name LIKE ?1 ESCAPE '\\') "
                    "OR ((instr(?2, ' ') > 0 OR instr(?2, '-') > 0) "
                    "AND (SELECT COALESCE(name, '') FROM foods WHERE id = l.food_id) || ' - ' "
                    "|| COALESCE(l.number, '') LIKE ?1 ESCAPE '\\'))",
        .offered = "FROM lots l INNER JOIN foods f ON f.id = l.food_id "
                   "INNER JOIN lot_status ls ON ls.id = l.status_id WHERE ls.code = 'active'",
        .whole_order = "l.number",
        .newest_first = "l.id DESC",
    },
    {
        .table = kIncidents,
        .id = "ti.id",
        .label = "COALESCE(ti.description, '')",
        .key = "ti.description",
        .matching = {},
        .offered = "FROM temperature_incidents ti WHERE (ti.resolved_at IS NULL OR ti.resolved_at = '')",
        .whole_order = "ti.detected_at DESC",
        .newest_first = "ti.detected_at DESC, ti.id DESC",
    },
} };

std::string matching_sql(ReferenceKind const& kind)
{
    if (!kind.matching.empty())
        return std::string(kind.matching);
    return std::string(kind.label) + " LIKE ?1 ESCAPE '\\'";
}

ReferenceKind const* kind_of(std::string_view table)
{
    auto const found = std::ranges::find(kKinds, table, &ReferenceKind::table);
    return found == kKinds.end() ? nullptr : &*found;
}

std::string options_select(ReferenceKind const& kind)
{
    return std::string("SELECT ") + std::string(kind.id) + " AS id, '" + std::string(kind.table)
         + "' AS reference_table, " + std::string(kind.label) + " AS label " + std::string(kind.offered);
}

Result<std::vector<ReferenceOption>> list_whole(db::Connection& connection, std::string_view table)
{
    auto const& kind = *kind_of(table);
    return connection.query<ReferenceOption>(options_select(kind) + " ORDER BY " + std::string(kind.whole_order),
                                             db::read<ReferenceOption>);
}

// ?1 the label's pattern (NULL for every record), ?2 the typed text, ?3 the
// pattern of texts that begin with it, ?4 and ?5 the window.
std::string suggestion_order(ReferenceKind const& kind, ListWindow const& window)
{
    std::string const newest(kind.newest_first);
    if (window.search.empty())
        return " ORDER BY " + newest + " LIMIT ?4 OFFSET ?5";
    std::string const label(kind.label);
    std::string const key(kind.key);
    return " ORDER BY CASE WHEN " + label + " = ?2 OR " + key + " = ?2 THEN 0 WHEN " + label
         + " LIKE ?3 ESCAPE '\\' OR " + key + " LIKE ?3 ESCAPE '\\' THEN 1 ELSE 2 END, " + newest
         + " LIMIT ?4 OFFSET ?5";
}

} // namespace

Result<std::vector<ReferenceOption>> list_non_conformities(db::Connection& connection)
{
    return list_whole(connection, kNonConformities);
}

Result<std::vector<ReferenceOption>> list_active_lots(db::Connection& connection)
{
    return list_whole(connection, kLots);
}

Result<std::vector<ReferenceOption>> list_open_temperature_incidents(db::Connection& connection)
{
    return list_whole(connection, kIncidents);
}

Result<std::vector<ReferenceOption>> find_options(db::Connection& connection, std::string_view reference_table,
                                                  ListWindow const& window)
{
    auto const* kind = kind_of(reference_table);
    if (!kind)
        return std::vector<ReferenceOption> {};
    auto const sql = options_select(*kind) + " AND (?1 IS NULL OR " + matching_sql(*kind) + ")"
                   + suggestion_order(*kind, window);
    return connection.query<ReferenceOption>(sql, db::read<ReferenceOption>, window.search_pattern(), window.search,
                                             starts_with_pattern(window.search), window.limit, window.offset);
}

std::string label_sql(std::string_view table_column, std::string_view id_column)
{
    std::string sql = "CASE " + std::string(table_column);
    for (auto const& kind : kKinds)
        sql += " WHEN '" + std::string(kind.table) + "' THEN (SELECT " + std::string(kind.label) + " "
             + std::string(kind.offered) + " AND " + std::string(kind.id) + " = " + std::string(id_column) + ")";
    return sql + " END";
}

} // namespace quorbel::document_reference_repository
