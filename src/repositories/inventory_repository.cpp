/*
 * Keeps the stock ledger of lots and reads stock figures from it. Each movement is a row with a
 * type, a quantity and an origin, the record that caused it; the type decides at reading time
 * whether the quantity adds or subtracts. Writers for a single lot pass through insert_movement,
 * while the recall of many lots inserts its rows in one statement. Balances come from
 * lot_movement_totals and the warehouse summary from warehouse_food_totals, which this code reads
 * but does not write directly. Undoing a movement means deleting its rows by lot, type and origin,
 * so those must be given exactly as they were written.
 */
#include "repositories/inventory_repository.hpp"

#include "db/list_description.hpp"
#include "db/row_reading.hpp"
#include "ground/local_time.hpp"

#include <fmt/format.h>

#include <array>

namespace quorbel::inventory_repository {

namespace {

// Every writer fills all columns, so none can be forgotten.
Result<std::int64_t> write(db::WriteTransaction& transaction, std::int64_t lot_id, MovementType type, double quantity,
                           std::optional<std::int64_t> unit_of_measure_id, std::string movement_date, Origin origin,
                           std::optional<std::string_view> notes, std::int64_t user_id)
{
    // The notes arrive as a view and are copied into a string that the movement owns. A missing
    // unit is allowed and passed on as it is.
    return insert_movement(transaction,
                           NewMovement {
                               .lot_id = lot_id,
                               .type = type,
                               .quantity = quantity,
                               .unit_of_measure_id = unit_of_measure_id,
                               .movement_date = std::move(movement_date),
                               .origin = origin,
                               .notes = notes ? std::optional<std::string>(*notes) : std::nullopt,
                               .user_id = user_id,
                           });
}

} // namespace

// These texts are what the table stores, and they recur as literals in signed_quantity_sql,
// get_lot_entered_quantity, foods_of_supplier and the movement columns. Renaming one means
// changing all of those and the rows already stored. A new type also needs a sign in
// signed_quantity_sql, which otherwise counts it as 0.
std::string_view code(MovementType type)
{
    switch (type) {
    case MovementType::Incoming:
        return "incoming";
    case MovementType::ProductionOutput:
        return "production_output";
    case MovementType::Return:
        return "return";
    case MovementType::Adjustment:
        return "adjustment";
    case MovementType::Sale:
        return "sale";
    case MovementType::ProductionInput:
        return "production_input";
    case MovementType::Waste:
        return "waste";
    }
    // Reached by a value that none of the cases names. The switch has no default, so compilers can
    // warn when an enumerator is left out.
    return "";
}

// The kind is stored beside the origin's id because ids of different tables can coincide: sale 12
// and recall 12 are told apart by it alone.
std::string_view code(OriginKind kind)
{
    switch (kind) {
    case OriginKind::DeliveryDocument:
        return "delivery_document";
    case OriginKind::ProductionBatch:
        return "production_batch";
    case OriginKind::Sale:
        return "sale";
    case OriginKind::Recall:
        return "recall";
    case OriginKind::QualityControlLot:
        return "quality_control_lot";
    case OriginKind::TemperatureIncident:
        return "temperature_incident";
    }
    return "";
}

// The quantity is stored as given, without applying a sign for the type. A new row counts as last
// updated by its creator at the movement's own date, so updated_at can lie in the past when the
// caller supplies an earlier date.
Result<std::int64_t> insert_movement(db::WriteTransaction& transaction, NewMovement const& movement)
{
    TRY(transaction.execute("INSERT INTO inventory_movements (lot_id, movement_type, quantity, unit_of_measure_id, "
                            "movement_date, origin_id, origin_kind, notes, created_by, updated_at, updated_by) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                            movement.lot_id, code(movement.type), movement.quantity, movement.unit_of_measure_id,
                            movement.movement_date, movement.origin.id, code(movement.origin.kind), movement.notes,
                            movement.user_id, movement.movement_date, movement.user_id));
    return transaction.last_insert_id();
}

Result<void> create_incoming_movement(db::WriteTransaction& transaction, std::int64_t lot_id, double accepted_quantity,
                                      std::int64_t unit_of_measure_id, std::int64_t delivery_document_id,
                                      std::int64_t user_id)
{
    // Zero and negative quantities write nothing and still succeed. Written as a negated
    // comparison, the test also stops NaN, which "<= 0" would let through. Such a lot has no
    // incoming row, so count_incoming_movements does not count one for it.
    if (!(accepted_quantity > 0))
        return {};
    TRY(write(transaction, lot_id, MovementType::Incoming, accepted_quantity, unit_of_measure_id,
              local_time::timestamp(), { OriginKind::DeliveryDocument, delivery_document_id }, std::nullopt, user_id));
    return {};
}

Result<std::int64_t> create_sale_movement(db::WriteTransaction& transaction, std::int64_t lot_id, double quantity,
                                          std::optional<std::int64_t> unit_of_measure_id, std::int64_t sale_id,
                                          std::int64_t user_id)
{
    // Dated with the current time, not with a date from the sale. The balance is not checked here:
    // the sale is recorded even when it exceeds the stock.
    return write(transaction, lot_id, MovementType::Sale, quantity, unit_of_measure_id, local_time::timestamp(),
                 { OriginKind::Sale, sale_id }, std::nullopt, user_id);
}

Result<std::int64_t> create_production_input_movement(db::WriteTransaction& transaction, std::int64_t lot_id,
                                                      double quantity, std::int64_t unit_of_measure_id,
                                                      std::string const& movement_date, std::int64_t batch_id,
                                                      std::int64_t user_id)
{
    // The date comes from the caller, so the consumption can carry the batch's date instead of the
    // moment of entry. The lot is the ingredient's, while the batch is the origin.
    return write(transaction, lot_id, MovementType::ProductionInput, quantity, unit_of_measure_id, movement_date,
                 { OriginKind::ProductionBatch, batch_id }, std::nullopt, user_id);
}

Result<std::int64_t> create_production_output_movement(db::WriteTransaction& transaction, std::int64_t lot_id,
                                                       double quantity, std::int64_t unit_of_measure_id,
                                                       std::string const& movement_date, std::int64_t batch_id,
                                                       std::int64_t user_id)
{
    // Shares the origin with the inputs of the same batch; the type alone tells what was made from
    // what was used.
    return write(transaction, lot_id, MovementType::ProductionOutput, quantity, unit_of_measure_id, movement_date,
                 { OriginKind::ProductionBatch, batch_id }, std::nullopt, user_id);
}

Result<std::int64_t> create_recall_waste_movement(db::WriteTransaction& transaction, std::int64_t lot_id,
                                                  double quantity, std::int64_t unit_of_measure_id,
                                                  std::int64_t recall_id, std::int64_t user_id)
{
    // Takes the quantity from the caller, unlike create_recall_waste_movements, which works it out
    // from each lot's balance.
    return write(transaction, lot_id, MovementType::Waste, quantity, unit_of_measure_id, local_time::timestamp(),
                 { OriginKind::Recall, recall_id }, kRecallWasteNotes, user_id);
}

// Empties the given lots for a recall with one waste row each, in the lot's own unit. A lot with
// 10 incoming and 3 sold gets a waste row of 7; a lot at zero or below gets none. Since the ids
// are matched with IN, one repeated in the list still gives a single row.
Result<double> create_recall_waste_movements(db::WriteTransaction& transaction,
                                             std::vector<std::int64_t> const& lot_ids, std::int64_t recall_id,
                                             std::int64_t user_id)
{
    // The balances are taken whole before the first row goes in: each insert
    // changes the totals they are read from.
    static std::string const sql = "WITH balances AS MATERIALIZED ("
                                   "  SELECT totals.lot_id, SUM("
        + signed_quantity_sql("totals.movement_type", "totals.quantity")
        + ") AS balance FROM lot_movement_totals totals "
          "  WHERE totals.lot_id IN (SELECT value FROM json_each(?)) GROUP BY totals.lot_id) "
          "INSERT INTO inventory_movements (lot_id, movement_type, quantity, unit_of_measure_id, movement_date, "
          "  origin_id, origin_kind, notes, created_by, updated_at, updated_by) "
          "SELECT balances.lot_id, ?, CAST(balances.balance AS REAL), lots.unit_of_measure_id, ?, ?, ?, ?, ?, ?, ? "
          "FROM balances JOIN lots ON lots.id = balances.lot_id WHERE balances.balance > 0 ORDER BY balances.lot_id";
    // Read once, so that all rows of this call carry the same movement date and update time.
    auto const now = local_time::timestamp();
    auto const waste = code(MovementType::Waste);
    auto const recall = code(OriginKind::Recall);
    // The id array binds first because its placeholder stands in the WITH clause, ahead of the
    // inserted values. The time and the user are bound twice, for creation and for update.
    TRY(transaction.execute(sql, db::id_array(lot_ids), waste, now, recall_id, recall, kRecallWasteNotes, user_id, now,
                            user_id));
    // Sums all waste of this recall, not just the rows added now. If a first call removed 7 and a
    // second finds the lots empty, the second answers 7 again. With no rows at all the answer is
    // 0.
    return db::query_one<double>(
        transaction,
        "SELECT CAST(COALESCE(SUM(quantity), 0.0) AS REAL) AS removed FROM inventory_movements "
        "WHERE movement_type = ? AND origin_kind = ? AND origin_id = ?",
        db::read<double>, waste, recall, recall_id);
}

Result<std::int64_t> create_quality_control_waste_movement(db::WriteTransaction& transaction, std::int64_t lot_id,
                                                           double quantity, std::int64_t unit_of_measure_id,
                                                           std::int64_t quality_control_lot_id, std::int64_t user_id)
{
    // The origin is the control's record for this lot, so its id is not the lot id passed beside
    // it.
    return write(transaction, lot_id, MovementType::Waste, quantity, unit_of_measure_id, local_time::timestamp(),
                 { OriginKind::QualityControlLot, quality_control_lot_id }, kQualityControlWasteNotes, user_id);
}

Result<std::int64_t> create_temperature_waste_movement(db::WriteTransaction& transaction, std::int64_t lot_id,
                                                       double quantity, std::int64_t unit_of_measure_id,
                                                       std::string const& detected_at, std::int64_t incident_id,
                                                       std::int64_t user_id)
{
    // Dated at the detection of the incident instead of the current time; the same date also
    // becomes the row's updated_at.
    return write(transaction, lot_id, MovementType::Waste, quantity, unit_of_measure_id, detected_at,
                 { OriginKind::TemperatureIncident, incident_id }, kTemperatureWasteNotes, user_id);
}

Result<void> delete_sale_movements(db::WriteTransaction& transaction, std::int64_t sale_id)
{
    // Binds the sale's id alone, so the caller need not know which lots the sale drew from.
    TRY(transaction.execute(kDeleteSaleMovements, sale_id));
    return {};
}

Result<void> delete_incoming_movement(db::WriteTransaction& transaction, std::int64_t lot_id,
                                      std::int64_t delivery_document_id)
{
    // The counterpart of create_incoming_movement: it names the same type and origin kind, which
    // is how the row is found again.
    return delete_movements(transaction, lot_id, MovementType::Incoming,
                            { OriginKind::DeliveryDocument, delivery_document_id });
}

Result<void> delete_movements(db::WriteTransaction& transaction, std::int64_t lot_id, MovementType type, Origin origin)
{
    // The SQL takes the origin's id before its kind, the reverse of the order in which Origin is
    // filled. Finding nothing to delete is not an error.
    TRY(transaction.execute(kDeleteMovements, lot_id, code(type), origin.id, code(origin.kind)));
    return {};
}

Result<void> delete_movements(db::WriteTransaction& transaction, std::vector<std::int64_t> const& lot_ids,
                              MovementType type, Origin origin)
{
    // The ids travel as one JSON array, so the statement's text is the same for any number of
    // lots, and an empty array deletes nothing. Type and origin must match as well, which leaves
    // the lots' other movements in place.
    TRY(transaction.execute("DELETE FROM inventory_movements WHERE lot_id IN (SELECT value FROM json_each(?)) "
                            "AND movement_type = ? AND origin_id = ? AND origin_kind = ?",
                            db::id_array(lot_ids), code(type), origin.id, code(origin.kind)));
    return {};
}

Result<std::int64_t> count_movements(db::Connection& connection, std::int64_t lot_id, MovementType type)
{
    // Counts rows, not quantities: two deliveries of 5 give 2.
    return db::count_rows(connection,
                          "SELECT COUNT(*) AS counted FROM inventory_movements WHERE lot_id = ? AND movement_type = ?",
                          lot_id, code(type));
}

Result<std::int64_t> count_incoming_movements(db::Connection& connection, std::int64_t lot_id)
{
    return count_movements(connection, lot_id, MovementType::Incoming);
}

// Kept in a function so that the text is built on first use and can be shared; the reference stays
// valid because the string is static. COALESCE turns a lot without totals into 0, and the cast
// makes the result a REAL even if the stored totals are integers. With 10 incoming, 3 sold and 2
// wasted the balance is 5.
std::string const& lot_balance_statement()
{
    static std::string const sql = "SELECT CAST(COALESCE(SUM(" + signed_quantity_sql("movement_type", "quantity")
        + "), 0.0) AS REAL) AS balance FROM lot_movement_totals WHERE lot_id = ?";
    return sql;
}

Result<double> get_lot_balance(db::Connection& connection, std::int64_t lot_id)
{
    return db::query_one<double>(connection, lot_balance_statement(), db::read<double>, lot_id);
}

// The gross quantity that entered by purchase or production, before any exit. Returns and
// adjustments are left out although they raise the balance: 10 incoming, 1 returned and 4 sold
// give 10 here and 7 in get_lot_balance.
Result<double> get_lot_entered_quantity(db::Connection& connection, std::int64_t lot_id)
{
    return db::query_one<double>(
        connection,
        "SELECT CAST(COALESCE(SUM(quantity), 0.0) AS REAL) AS entered FROM lot_movement_totals "
        "WHERE lot_id = ? AND movement_type IN ('incoming', 'production_output')",
        db::read<double>, lot_id);
}

namespace {

// The foods that have a bought lot, with an incoming total, received from a
// company whose name is exactly the text bound to `parameter`.
std::string foods_of_supplier(std::string_view parameter)
{
    // The parameter is pasted into the SQL as text, so it must be a placeholder such as ?3 and not
    // the supplier's name.
    return "(SELECT sl.food_id FROM lots sl "
           "JOIN lot_movement_totals st ON st.lot_id = sl.id AND st.movement_type = 'incoming' "
           "WHERE sl.lot_type = 'incoming' AND sl.supplier_id IN (SELECT c.id FROM companies c WHERE c.legal_name = "
        + std::string(parameter) + ")) ";
}

// The foods the summary lists: those with a bought lot that has totals, and
// an existing producer, with their kept figures. The search looks at the
// barcode, the name and the producer's name (which the row does not show)
// only: a text found only in a quantity keeps nothing. The filters are the
// exact producer name (?2) and the supplier (?3); neither narrows when NULL.
constexpr std::array kWarehouseColumns {
    db::ListColumn { .heading = "lotin-food-in-list-barcode-th", .kind = db::CellKind::text, .source = "f.gtin" },
    db::ListColumn { .heading = "companies-new-company-name-th", .kind = db::CellKind::text, .source = "f.name" },
    db::ListColumn {
        .heading = "anomaly-label-producer", .kind = db::CellKind::text, .source = "comp.legal_name", .shown = false },
    db::ListColumn { .heading = "lotin-list-warehouse-food-in-th",
                     .kind = db::CellKind::quantity,
                     .source = "s.quantity_in",
                     .searched = false },
    db::ListColumn { .heading = "lotin-list-warehouse-food-out-th",
                     .kind = db::CellKind::quantity,
                     .source = "s.quantity_out",
                     .searched = false },
    db::ListColumn { .heading = "lotin-list-warehouse-food-stock-th",
                     .kind = db::CellKind::quantity,
                     .source = "s.quantity_available",
                     .searched = false },
};

// The supplier filter chooses foods, not lots: a food bought as 10 from one supplier and 5 from
// another shows the same kept figures under either name. This string must stay above
// warehouse_list, which is built from it when the program starts.
std::string const kWarehouseFilters = "(?2 IS NULL OR comp.legal_name = ?2) AND (?3 IS NULL OR f.id IN "
    + foods_of_supplier("?3") + ")";

} // namespace

// Foods of one name come in the order of their ids.
db::ListDescription const warehouse_list {
    .record = "f.id AS food_id, f.gtin, f.name AS food_name, f.producer_id, comp.legal_name AS producer_name, "
              "s.quantity_in, s.quantity_out, s.quantity_available",
    .from = "FROM warehouse_food_totals s JOIN foods f ON f.id = s.food_id "
            "JOIN companies comp ON comp.id = f.producer_id",
    .columns = kWarehouseColumns,
    .filters = kWarehouseFilters,
    .order = "ORDER BY f.name, f.id",
    .next_parameter = 4,
};

Result<std::vector<WarehouseSituationRow>> get_warehouse_situation(db::Connection& connection,
                                                                   std::optional<std::string> const& supplier)
{
    static std::string const sql = db::rows_sql(warehouse_list);
    // The two nulls fill the places of the search pattern and the producer, so only the supplier
    // can narrow the result. They cannot be dropped, as the supplier would then bind to the wrong
    // parameter.
    return connection.query<WarehouseSituationRow>(sql, db::read<WarehouseSituationRow>, nullptr, nullptr, supplier);
}

Result<std::vector<WarehouseSituationRow>> list_warehouse_window(db::Connection& connection,
                                                                 WarehouseFilter const& filter,
                                                                 ListWindow const& window)
{
    static std::string const sql = db::window_sql(warehouse_list);
    // Bound in the order of the description's numbers: search ?1, producer ?2, supplier ?3, then
    // limit and offset from next_parameter 4.
    return connection.query<WarehouseSituationRow>(sql, db::read<WarehouseSituationRow>, window.search_pattern(),
                                                   filter.producer, filter.supplier, window.limit, window.offset);
}

Result<std::int64_t> count_warehouse_foods(db::Connection& connection, WarehouseFilter const& filter,
                                           ListWindow const& window)
{
    static std::string const sql = db::count_sql(warehouse_list);
    // Takes the search and filters of list_warehouse_window but no limit or offset, so the total
    // covers all windows.
    return db::count_rows(connection, sql, window.search_pattern(), filter.producer, filter.supplier);
}

namespace {

// A movement's row: the supplier, the lot, the date, the type as stored and
// the quantity signed by its type. The detail has no search: the page
// narrows it by dates alone.
constexpr std::array kMovementColumns {
    db::ListColumn { .heading = "checks-check-supplier-th",
                     .kind = db::CellKind::text,
                     .source = "sup.legal_name",
                     .searched = false },
    db::ListColumn {
        .heading = "checks-check-lot-th", .kind = db::CellKind::text, .source = "l.number", .searched = false },
    db::ListColumn { .heading = "checks-list-date-th",
                     .kind = db::CellKind::date_time,
                     .source = "im.movement_date",
                     .searched = false },
    db::ListColumn {
        .heading = "foods-list-type-th", .kind = db::CellKind::text, .source = "im.movement_type", .searched = false },
    db::ListColumn { .heading = "q-ta-2",
                     .kind = db::CellKind::composite,
                     .source = "CASE WHEN im.movement_type IN ('incoming', 'return', 'adjustment') THEN '+' ELSE '-' "
                               "END || shown_number(im.quantity)",
                     .searched = false },
};

} // namespace

// Every food that shares the GTIN (?2) gives its movements; those of one
// date come newest id first.
db::ListDescription const warehouse_detail_list {
    .record = "l.id AS lot_id, l.number AS lot_number, sup.id AS supplier_id, sup.legal_name AS supplier_name, "
              "im.movement_type, im.quantity, im.movement_date",
    .from = "FROM foods f JOIN lots l ON l.food_id = f.id JOIN inventory_movements im ON im.lot_id = l.id "
            "JOIN companies sup ON sup.id = l.supplier_id",
    .columns = kMovementColumns,
    .filters = "f.gtin = ?2 AND l.lot_type = 'incoming'",
    .order = "ORDER BY im.movement_date DESC, im.id DESC",
    .next_parameter = 3,
};

// The null stands for the search pattern, which keeps the GTIN at ?2. The rows carry the quantity
// as stored, without a sign; the sign appears in the list's quantity column. A lot whose supplier
// is not among the companies is dropped by the inner join, so its movements do not appear.
Result<std::vector<WarehouseMovementRow>> get_movements_by_gtin(db::Connection& connection, std::string_view gtin)
{
    static std::string const sql = db::rows_sql(warehouse_detail_list);
    return connection.query<WarehouseMovementRow>(sql, db::read<WarehouseMovementRow>, nullptr, gtin);
}

// The rule for the direction of a movement, shared by the lot balance and the recall. A type in
// neither list counts as 0 instead of failing. An adjustment is added as stored, so one of -2
// lowers the sum by 2. Both arguments become SQL text and should be plain column names: given "a +
// b", the minus would apply to a alone.
std::string signed_quantity_sql(std::string_view type_column, std::string_view quantity_column)
{
    return fmt::format("CASE WHEN {0} IN ('incoming', 'production_output', 'return', 'adjustment') THEN {1} "
                       "WHEN {0} IN ('sale', 'production_input', 'waste') THEN -{1} ELSE 0 END",
                       type_column, quantity_column);
}

} // namespace quorbel::inventory_repository
