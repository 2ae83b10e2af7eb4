/*
 * Stores temperature incidents and reads them back for a list that shows each one with the
 * placements it touched. The listing query starts from incidents and left-joins the closed
 * placements, then the opened ones of the same lot, so one incident can span several rows that
 * repeat its own fields. `map_list_row` turns each row into an incident plus one detail, and
 * grouping them is left to the caller. The full list and the window share that query and mapper,
 * while the window and its count share `incident_list`, so both select by the same search.
 */
#include "repositories/temperature_incident_repository.hpp"

#include "db/changed_rows.hpp"
#include "db/row_reading.hpp"

#include <array>

namespace quorbel::temperature_incident_repository {

namespace {

// The placements an incident closed or opened, by its own links: the date
// text they share with other incidents of the same minute cannot tell them
// apart.
constexpr char const* kLinkedPlacements = "(SELECT link.incident_id, link.wasted, ls.id, ls.lot_id, "
                                          "ls.storage_unit_id, ls.quantity, ls.end_date "
                                          "FROM temperature_incident_placements link "
                                          "JOIN lot_storage ls ON ls.id = link.lot_storage_id "
                                          "WHERE link.role = ";

// The incidents listed: those whose unit and responsible user exist.
constexpr char const* kListedIncidents = "FROM temperature_incidents ti "
                                         "JOIN storage_units su ON su.id = ti.storage_unit_id "
                                         "JOIN users u ON u.id = ti.responsible_user_id ";

// Every listed incident with each placement it touched; the caller adds
// which incidents and their order.
std::string const kListRows
    = std::string(
          "SELECT ti.id AS incident_id, ti.detected_at, ti.resolved_at, ti.detected_temperature, ti.description, "
          "ti.corrective_action, su.id AS storage_unit_id, su.code AS storage_code, su.name AS storage_name, "
          "u.first_name AS operator_first_name, u.last_name AS operator_last_name, "
          "COALESCE(l.id, 0) AS lot_id, l.number AS lot_number, f.name AS food_name, uom.symbol AS unit_symbol, "
          "CASE WHEN touched.wasted IS NULL THEN 'trasferito' ELSE 'eliminato' END AS action, "
          "COALESCE(touched.wasted, opened.quantity, touched.quantity, 0) AS quantity, "
          "COALESCE(from_unit.code, '') AS from_storage_code, COALESCE(from_unit.name, '') AS from_storage_name, "
          "to_unit.code AS to_storage_code, to_unit.name AS to_storage_name ")
    + kListedIncidents + "LEFT JOIN " + kLinkedPlacements
    + "'closed') touched ON touched.incident_id = ti.id "
      "LEFT JOIN lots l ON l.id = touched.lot_id "
      "LEFT JOIN foods f ON f.id = l.food_id "
      "LEFT JOIN units_of_measure uom ON uom.id = l.unit_of_measure_id "
      "LEFT JOIN storage_units from_unit ON from_unit.id = touched.storage_unit_id "
      "LEFT JOIN "
    + kLinkedPlacements
    + "'opened') opened "
      "ON opened.incident_id = ti.id AND opened.lot_id = l.id AND touched.wasted IS NULL "
      "LEFT JOIN storage_units to_unit ON to_unit.id = opened.storage_unit_id ";

// The placements of one incident: by lot number, then as they were written.
constexpr char const* kPlacementOrder = "l.number ASC, touched.id ASC, opened.id ASC";

// One joined row becomes one incident and one detail. If 10 units of a lot were moved and reopened
// as 6 and 4, two rows come, with quantities 6 and 4 and their own destinations. If 3 were
// discarded, one row comes with quantity 3 and no destination, because opened placements join only
// where `wasted` is null. An incident that closed nothing still gives a row, with `lot_id` 0,
// quantity 0 and the action "trasferito", so test `lot_id` before using the detail.
TemperatureIncidentListRow map_list_row(db::Row const& row)
{
    // The reader used for each column follows the SQL. `action` and the `from_` columns are never
    // null there, through CASE and COALESCE, while lot number, food and unit symbol are null when
    // no placement joined and become empty text. The `to_` columns stay optional, since no value
    // means no destination. `operator_name` and `lot_details` are left empty here: the name parts
    // and the detail travel beside the incident.
    return TemperatureIncidentListRow {
        .incident = TemperatureIncident {
            .id = row.integer("incident_id"),
            .detected_at = db::text_or_empty(row, "detected_at"),
            .resolved_at = row.optional_text("resolved_at"),
            .origin_storage_id = row.integer("storage_unit_id"),
            .origin_storage_code = db::text_or_empty(row, "storage_code"),
            .origin_storage_name = db::text_or_empty(row, "storage_name"),
            .detected_temperature = row.real("detected_temperature"),
            .description = db::text_or_empty(row, "description"),
            .corrective_action = row.optional_text("corrective_action"),
            .operator_name = {},
            .lot_details = {},
        },
        .operator_first_name = db::text_or_empty(row, "operator_first_name"),
        .operator_last_name = db::text_or_empty(row, "operator_last_name"),
        .detail = IncidentLotDetail {
            .lot_id = row.integer("lot_id"),
            .lot_number = db::text_or_empty(row, "lot_number"),
            .food_name = db::text_or_empty(row, "food_name"),
            .action = row.text("action"),
            .quantity = row.real("quantity"),
            .unit_symbol = db::text_or_empty(row, "unit_symbol"),
            .from_storage_name = row.text("from_storage_name"),
            .from_storage_code = row.text("from_storage_code"),
            .to_storage_name = row.optional_text("to_storage_name"),
            .to_storage_code = row.optional_text("to_storage_code"),
        },
    };
}

// What an incident's row shows, each cell searched as it is shown: the
// time, the operator, the unit with its code ("Cella 1 [CR1]") and the
// temperature as recorded ("4.5 °C"). The description and the action are
// not shown.
constexpr std::array kIncidentColumns {
    db::ListColumn { .heading = "data-e-ora", .kind = db::CellKind::date_time, .source = "ti.detected_at" },
    db::ListColumn {
        .heading = "operatore", .kind = db::CellKind::composite, .source = "u.first_name || ' ' || u.last_name" },
    db::ListColumn {
        .heading = "dispositivo", .kind = db::CellKind::composite, .source = "su.name || ' [' || su.code || ']'" },
    db::ListColumn { .heading = "temp-rilevata",
                     .kind = db::CellKind::composite,
                     .source = "plain_number(ti.detected_temperature) || ' °C'" },
};

} // namespace

// Incidents of one time come newest id first; a window is of incidents,
// each then read with its placements.
db::ListDescription const incident_list {
    .record = "ti.id",
    .from = kListedIncidents,
    .columns = kIncidentColumns,
    .filters = "1",
    .order = "ORDER BY ti.detected_at DESC, ti.id DESC",
    .next_parameter = 2,
};

// Writes the incident's own row only. The returned id is what the lot evaluations and placement
// links are stored under, so this insert comes before theirs.
Result<std::int64_t> insert(db::WriteTransaction& transaction, NewTemperatureIncident const& incident)
{
    TRY(transaction.execute("INSERT INTO temperature_incidents (storage_unit_id, detected_at, resolved_at, "
                            "detected_temperature, description, corrective_action, responsible_user_id) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?)",
                            incident.storage_unit_id, incident.detected_at, incident.resolved_at,
                            incident.detected_temperature, incident.description, incident.corrective_action,
                            incident.responsible_user_id));
    // SQLite keeps the last id per connection, so it is read straight after the insert, before a
    // link row can replace it.
    return transaction.last_insert_id();
}

// Reads the incident's own table without joins, so unlike the lists it also finds an incident
// whose unit or responsible user is gone.
Result<TemperatureIncidentRecord> find_by_id(db::Connection& connection, std::int64_t id)
{
    // The optional query tells an absent row apart from a failed one, and `require_found` turns
    // the absent row into NotFound.
    return db::require_found(
        connection.query_optional<TemperatureIncidentRecord>("SELECT " + db::columns_of<TemperatureIncidentRecord>()
                                                                 + " FROM temperature_incidents WHERE id = ?",
                                                             db::read<TemperatureIncidentRecord>, id),
        db::WhenMissing::NotFound);
}

// An unknown id is no error here: it changes 0 rows, and the caller has to look at the count. The
// time, unit and responsible user stay as first recorded.
Result<int> update(db::WriteTransaction& transaction, double detected_temperature, std::string const& description,
                   std::string const& corrective_action, std::int64_t id)
{
    return transaction.execute("UPDATE temperature_incidents SET detected_temperature = ?, description = ?, "
                               "corrective_action = ? WHERE id = ?",
                               detected_temperature, description, corrective_action, id);
}

// The statement names only the incident's table and does not put any stock back. Whatever the undo
// needs from the incident's links has to be read before this runs.
Result<int> remove(db::WriteTransaction& transaction, std::int64_t id)
{
    return transaction.execute("DELETE FROM temperature_incidents WHERE id = ?", id);
}

Result<std::vector<TemperatureIncidentListRow>> list_with_lot_details(db::Connection& connection)
{
    // The order keeps the rows of one incident next to each other, even when several share a
    // `detected_at`, because the incident id comes before the lot number. Within a lot, the
    // placement ids fix the order of the rows.
    return connection.query<TemperatureIncidentListRow>(
        kListRows + "ORDER BY ti.detected_at DESC, ti.id ASC, " + kPlacementOrder, map_list_row);
}

// Limit and offset count incidents, not rows: they apply in the inner query, before placements are
// joined. A window of 2 incidents that touched 3 and 1 placements, none split, gives 4 rows, and
// no incident is cut in half at the window's edge.
Result<std::vector<TemperatureIncidentListRow>> list_window(db::Connection& connection, ListWindow const& window)
{
    // An IN subquery passes on no order, so the outer query sorts again; its first two keys must
    // stay equal to the order in `incident_list`. The text is the same for every call, so it is
    // built once, on the first.
    static std::string const sql = kListRows + "WHERE ti.id IN (" + db::window_sql(incident_list)
        + ") ORDER BY ti.detected_at DESC, ti.id DESC, " + kPlacementOrder;
    // The pattern is bound first, then limit and offset, in line with `next_parameter = 2` in
    // `incident_list`, which leaves parameter 1 to the search.
    return connection.query<TemperatureIncidentListRow>(sql, map_list_row, window.search_pattern(), window.limit,
                                                        window.offset);
}

// Counts incidents, not the joined rows that `list_window` returns.
Result<WindowCount> count_matching(db::Connection& connection, ListWindow const& window, std::size_t rows)
{
    static std::string const sql = db::count_sql(incident_list);
    // The window gets the chance to work out the count from `rows`; the query runs only when it
    // gives no answer.
    if (auto const told = window.count_told_by(rows))
        return *told;
    // Only the search pattern is bound, since the total does not depend on limit or offset.
    return WindowCount { .total = TRY(db::count_rows(connection, sql, window.search_pattern())) };
}

} // namespace quorbel::temperature_incident_repository
