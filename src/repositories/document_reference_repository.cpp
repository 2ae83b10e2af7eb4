#include "repositories/document_reference_repository.hpp"

#include "db/row_reading.hpp"

namespace quorbel::document_reference_repository {

Result<std::vector<NonConformity>> list_non_conformities(db::Connection& connection)
{
    return connection.query<NonConformity>(
        "SELECT dci.id AS id, COALESCE(dci.description, '') AS description, dc.protocol_number AS protocol_number "
        "FROM delivery_control_issues dci INNER JOIN delivery_controls dc ON dc.id = dci.delivery_control_id "
        "WHERE dci.issue_type_id IS NOT NULL ORDER BY dc.protocol_number, dci.id",
        [](db::Row const& row) {
            return NonConformity { .id = row.integer("id"),
                                   .description = db::text_or_empty(row, "description"),
                                   .protocol_number = db::text_or_empty(row, "protocol_number") };
        });
}

Result<std::vector<ActiveLot>> list_active_lots(db::Connection& connection)
{
    return connection.query<ActiveLot>(
        "SELECT l.id AS id, l.number AS number, f.name AS food_name FROM lots l "
        "INNER JOIN foods f ON f.id = l.food_id "
        "INNER JOIN lot_status ls ON ls.id = l.status_id AND ls.code = 'active' ORDER BY l.number",
        [](db::Row const& row) {
            return ActiveLot { .id = row.integer("id"),
                               .number = db::text_or_empty(row, "number"),
                               .food_name = db::text_or_empty(row, "food_name") };
        });
}

Result<std::vector<OpenIncident>> list_open_temperature_incidents(db::Connection& connection)
{
    return connection.query<OpenIncident>(
        "SELECT id, description FROM temperature_incidents WHERE resolved_at IS NULL OR resolved_at = '' "
        "ORDER BY detected_at DESC",
        [](db::Row const& row) {
            return OpenIncident { .id = row.integer("id"), .description = db::text_or_empty(row, "description") };
        });
}

} // namespace quorbel::document_reference_repository
