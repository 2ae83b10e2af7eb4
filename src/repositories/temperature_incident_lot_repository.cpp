/*
 * Keeps two records of what an incident did to the stock: an evaluation per lot, and links to the
 * `lot_storage` rows it closed or opened. The links hold only a role and a wasted quantity;
 * whether a placement is still open is read from `lot_storage` at query time. Undoing an incident
 * rests on that: first count the opened placements closed since, then take each lot's placements
 * by role.
 */
#include "repositories/temperature_incident_lot_repository.hpp"

#include "db/row_reading.hpp"

namespace quorbel::temperature_incident_lot_repository {

namespace {

// These texts are stored in `role` and repeated as literals in the SQL of
// `count_moved_on_placements` and of the incident list, so they must change together. A further
// enum value would come out as "opened" here.
std::string_view code(PlacementRole role) { return role == PlacementRole::Closed ? "closed" : "opened"; }

} // namespace

Result<void> insert(db::WriteTransaction& transaction, std::int64_t incident_id, std::int64_t lot_id,
                    std::string_view evaluation_result)
{
    TRY(transaction.execute("INSERT INTO temperature_incident_lots (incident_id, lot_id, evaluation_result) "
                            "VALUES (?, ?, ?)",
                            incident_id, lot_id, evaluation_result));
    return {};
}

Result<std::int64_t> count_by_incident(db::Connection& connection, std::int64_t incident_id)
{
    return db::query_one<std::int64_t>(
        connection, "SELECT COUNT(*) AS counted FROM temperature_incident_lots WHERE incident_id = ?",
        db::read<std::int64_t>, incident_id);
}

// The query sets no order, so callers must not rely on one.
Result<std::vector<TemperatureIncidentLotRow>> list_by_incident(db::Connection& connection, std::int64_t incident_id)
{
    return connection.query<TemperatureIncidentLotRow>(
        "SELECT incident_id, lot_id, evaluation_result FROM temperature_incident_lots WHERE incident_id = ?",
        db::read<TemperatureIncidentLotRow>, incident_id);
}

// Clears the lot evaluations only; the placement links are in another table. Read
// `list_by_incident` first if its lot ids are still needed for `linked_placements`.
Result<void> delete_by_incident(db::WriteTransaction& transaction, std::int64_t incident_id)
{
    TRY(transaction.execute("DELETE FROM temperature_incident_lots WHERE incident_id = ?", incident_id));
    return {};
}

Result<void> link_placement(db::WriteTransaction& transaction, std::int64_t incident_id, std::int64_t lot_storage_id,
                            PlacementRole role, std::optional<double> wasted)
{
    // The incident list takes a closed placement with any `wasted` value as discarded, even 0, and
    // one without as moved.
    TRY(transaction.execute("INSERT INTO temperature_incident_placements (incident_id, lot_storage_id, role, wasted) "
                            "VALUES (?, ?, ?, ?)",
                            incident_id, lot_storage_id, code(role), wasted));
    return {};
}

// Covers all the incident's lots at once: if it opened three placements and one has since got an
// `end_date`, the answer is 1.
Result<std::int64_t> count_moved_on_placements(db::Connection& connection, std::int64_t incident_id)
{
    return db::query_one<std::int64_t>(connection,
                                       "SELECT COUNT(*) AS counted FROM temperature_incident_placements link "
                                       "JOIN lot_storage ls ON ls.id = link.lot_storage_id "
                                       "WHERE link.incident_id = ? AND link.role = 'opened' "
                                       "AND ls.end_date IS NOT NULL",
                                       db::read<std::int64_t>, incident_id);
}

Result<std::vector<std::int64_t>> linked_placements(db::Connection& connection, std::int64_t incident_id,
                                                    std::int64_t lot_id, PlacementRole role)
{
    // A link outlives later changes to its placement, so the role alone is not enough: a closed
    // placement that was reopened, or an opened one that was closed, is left out.
    auto const in_effect = role == PlacementRole::Opened ? " AND ls.end_date IS NULL" : " AND ls.end_date IS NOT NULL";
    // Values are bound in the order of the SQL, incident, role, lot, which differs from the order
    // of the parameters.
    return connection.query<std::int64_t>(std::string("SELECT ls.id FROM temperature_incident_placements link "
                                                      "JOIN lot_storage ls ON ls.id = link.lot_storage_id "
                                                      "WHERE link.incident_id = ? AND link.role = ? AND ls.lot_id = ?")
                                              + in_effect + " ORDER BY ls.id",
                                          db::read<std::int64_t>, incident_id, code(role), lot_id);
}

} // namespace quorbel::temperature_incident_lot_repository
