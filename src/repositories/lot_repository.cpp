#include "repositories/lot_repository.hpp"

#include "db/list_window_read.hpp"
#include "db/row_reading.hpp"
#include "ground/text.hpp"
#include "repositories/inventory_repository.hpp"

#include <array>

namespace quorbel::lot_repository {

namespace {

std::string select_lots() { return "SELECT " + db::columns_of<Lot>("l") + " FROM lots l "; }

// The lots to allocate; `filter` adds a condition to the WHERE clause. The
// received total comes from the per-lot totals, one row per lot. `head`
// comes before the statement (a WITH clause), `join` after its joins,
// `columns` after its own columns.
std::string lots_to_allocate_sql(std::string_view filter,
                                 std::string_view order = "l.expiration_date, f.name, l.number, su.name",
                                 std::string_view head = "", std::string_view join = "", std::string_view columns = "")
{
    // The placement totals hold the sum of the lot's open placements, kept
    // by triggers: read there, not summed again for each of the lot's rows.
    static constexpr char const* allocated = "CAST(placed.placed AS REAL)";
    return std::string(head)
        + ("SELECT l.id AS lot_id, l.number AS lot_number, l.expiration_date, l.food_id, l.supplier_id, "
           "f.gtin, f.name AS food_name, "
           "(SELECT im.unit_of_measure_id FROM inventory_movements im WHERE im.lot_id = l.id "
           "AND im.movement_type = 'incoming' ORDER BY im.id LIMIT 1) AS unit_of_measure_id, "
           "CAST(t.quantity AS REAL) AS received_quantity, ")
        + allocated + " AS allocated_quantity, CAST(t.quantity - " + allocated + " AS REAL) AS quantity_to_allocate, "
        + "ls.id AS lot_storage_id, ls.quantity AS stored_quantity, ls.start_date, ls.end_date, "
          "su.id AS storage_unit_id, su.code, su.name AS storage_name, "
          "(SELECT GROUP_CONCAT(st.name, ', ') FROM storage_unit_type sut "
          "JOIN storage_types st ON st.id = sut.storage_type WHERE sut.storage_id = su.id) AS storage_type, "
          "su.min_temperature, su.max_temperature "
        + std::string(columns)
        + "FROM lots l "
          "JOIN foods f ON f.id = l.food_id "
          "JOIN lot_movement_totals t ON t.lot_id = l.id AND t.movement_type = 'incoming' "
          "JOIN lot_placement_totals placed ON placed.lot_id = l.id "
          "LEFT JOIN lot_storage ls ON ls.lot_id = l.id AND ls.end_date IS NULL "
          "LEFT JOIN storage_units su ON su.id = ls.storage_unit_id "
        + std::string(join) + " WHERE l.lot_type = 'incoming' " + std::string(filter) + " ORDER BY "
        + std::string(order);
}

// The tab draws a group from its lots' rows, as lot_groups keeps it
// (resources/db/schema/14_lot_groups.sql): the earliest expiry that is not
// empty, the unit of its first row's lot, and the share placed, 0 to 100.
constexpr char const* kGroupUnitSymbol
    = "(SELECT um.symbol FROM units_of_measure um WHERE um.id = g.unit_of_measure_id)";
constexpr char const* kGroupPlacedShare = "max(0.0, min(100.0, 100.0 * g.placed / g.received))";

// The storage tab's row of a group; the tab filters its rows by their whole
// text, so every cell is searched.
constexpr std::array kLotGroupColumns {
    db::ListColumn { .heading = "lotin-storage-lot-num-th", .kind = db::CellKind::text, .source = "g.number" },
    db::ListColumn { .heading = "checks-check-food-expir-th", .kind = db::CellKind::date, .source = "g.shown_expiry" },
    db::ListColumn { .heading = "checks-list-supplier-th", .kind = db::CellKind::company, .source = "g.supplier_id" },
    db::ListColumn { .heading = "lotin-storage-food-name-th", .kind = db::CellKind::text, .source = "g.food_name" },
    db::ListColumn { .heading = "lotin-storage-food-qt-th",
                     .kind = db::CellKind::quantity_with_unit,
                     .source = "g.received",
                     .unit = kGroupUnitSymbol },
    db::ListColumn {
        .heading = "lotin-storage-perc-storage", .kind = db::CellKind::percentage, .source = kGroupPlacedShare },
};

// The writes that change what the tab shows of a group: the kept groups
// themselves, which their lots, placements and foods move by their own
// triggers (resources/db/schema/14_lot_groups.sql), and the suppliers and
// units the rows name. A group the lists leave out (what its lots received
// is 0) is not marked by them: its row changes, and so marks it, before it
// is listed again.
constexpr std::array kLotGroupSources {
    db::KeptSource { .table = "lot_groups", .rows = "SELECT {row}.first_lot_id" },
    db::KeptSource { .table = "companies",
                     .rows = "SELECT first_lot_id FROM lot_groups WHERE supplier_id = {row}.id AND received <> 0" },
    db::KeptSource { .table = "units_of_measure",
                     .rows = "SELECT first_lot_id FROM lot_groups WHERE unit_of_measure_id = {row}.id" },
};

// The order is kept beside each group's text, so that the matches of a
// search are put in order in a narrow table.
constexpr std::array kLotGroupOrder {
    db::KeptFact { .name = "expiry", .source = "g.earliest_expiry" },
    db::KeptFact { .name = "food_name", .source = "g.food_name" },
    db::KeptFact { .name = "number", .source = "g.number" },
    db::KeptFact { .name = "food", .source = "g.food_id" },
    db::KeptFact { .name = "supplier", .source = "g.supplier_id" },
};

// A group comes where its first lot comes in the list of every lot by
// expiry, food and number; groups alike in all three follow their key, so
// that windows neither skip nor repeat a group. A group is listed when what
// its lots received is not 0; `filters` may keep fewer. Both lists show the
// same cells of the same groups, and each keeps the texts of its own groups
// under `index`, so that it counts a search's matches among them alone.
db::ListDescription lot_groups_where(std::string_view filters, std::string_view index)
{
    return {
        .record = "g.food_id, g.supplier_id, g.number, g.earliest_expiry, g.food_name",
        .from = "FROM lot_groups g",
        .columns = kLotGroupColumns,
        .filters = filters,
        .order = "ORDER BY {expiry}, {food_name}, {number}, {food}, {supplier}",
        .next_parameter = 2,
        .index = { .name = index,
                   .id = "g.first_lot_id",
                   .sources = kLotGroupSources,
                   .facts = kLotGroupOrder,
                   .first_day = "g.earliest_expiry" },
    };
}

// The rows of the groups that `groups` (a window of them, the search bound
// as ?1, the window as ?2 and ?3) names, in the groups' order, each group's
// lots by expiry.
std::string lot_group_rows_sql(std::string const& groups)
{
    return lots_to_allocate_sql(
        "",
        "w.earliest_expiry, w.food_name, w.number, w.food_id, w.supplier_id, l.expiration_date, su.name, l.id, ls.id",
        "WITH window_groups AS (" + groups + ") ",
        "JOIN window_groups w ON w.food_id = l.food_id AND w.supplier_id = l.supplier_id AND w.number = l.number ");
}

// How many groups the rows of a window hold: a group's rows come together.
std::size_t groups_in(std::vector<LotStorageOverview> const& rows)
{
    std::size_t groups = 0;
    for (std::size_t index = 0; index < rows.size(); ++index) {
        auto const& row = rows[index];
        if (index == 0 || row.food_id != rows[index - 1].food_id || row.supplier_id != rows[index - 1].supplier_id
            || row.lot_number != rows[index - 1].lot_number)
            ++groups;
    }
    return groups;
}

Result<std::int64_t> count(db::Connection& connection, std::string const& sql, std::int64_t id)
{
    return db::query_one<std::int64_t>(connection, sql, db::read<std::int64_t>, id);
}

} // namespace

db::ListDescription const lot_storage_list = lot_groups_where("g.received <> 0", "list_search_lot_groups");

db::ListDescription const lots_to_allocate_list = lot_groups_where("g.received <> 0 AND g.short_lots > 0",
                                                                   "list_search_lots_to_allocate");

Result<Lot> get_lot_by_id(db::Connection& connection, std::int64_t lot_id)
{
    return db::query_one<Lot>(connection, select_lots() + "WHERE l.id = ?", db::read<Lot>, lot_id);
}

Result<std::optional<Lot>> find_lot(db::Connection& connection, std::int64_t food_id, std::int64_t supplier_id,
                                    std::string_view number)
{
    return connection.query_optional<Lot>(select_lots()
                                              + "WHERE l.food_id = ? AND l.supplier_id = ? AND l.number = ? LIMIT 1",
                                          db::read<Lot>, food_id, supplier_id, number);
}

Result<std::int64_t> create_lot(db::WriteTransaction& transaction, NewLot const& lot)
{
    TRY(transaction.execute("INSERT INTO lots (lot_uuid, supplier_id, number, food_id, lot_type, production_date, "
                            "expiration_date, unit_of_measure_id, temp_detected, temp_expected_min, "
                            "temp_expected_max, status_id, created_by, notes) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                            text::random_uuid(), lot.supplier_id, lot.number, lot.food_id, lot.lot_type,
                            lot.production_date, lot.expiration_date, lot.unit_of_measure_id, lot.temp_detected,
                            lot.temp_expected_min, lot.temp_expected_max, kActiveStatusId, lot.created_by, lot.notes));
    return transaction.last_insert_id();
}

Result<void> update_lot_from_delivery(db::WriteTransaction& transaction, std::int64_t lot_id,
                                      LotDeliveryValues const& values)
{
    TRY(transaction.execute("UPDATE lots SET supplier_id = ?, number = ?, production_date = ?, expiration_date = ?, "
                            "unit_of_measure_id = ?, temp_detected = ?, temp_expected_min = ?, "
                            "temp_expected_max = ? WHERE id = ?",
                            values.supplier_id, values.number, values.production_date, values.expiration_date,
                            values.unit_of_measure_id, values.temp_detected, values.temp_expected_min,
                            values.temp_expected_max, lot_id));
    return {};
}

Result<std::optional<std::int64_t>> get_status_id_by_code(db::Connection& connection, std::string_view code)
{
    return connection.query_optional<std::int64_t>("SELECT id FROM lot_status WHERE code = ? LIMIT 1",
                                                   db::read<std::int64_t>, code);
}

Result<void> update_lot_status(db::WriteTransaction& transaction, std::int64_t lot_id, std::int64_t status_id)
{
    TRY(transaction.execute("UPDATE lots SET status_id = ? WHERE id = ?", status_id, lot_id));
    return {};
}

Result<void> insert_status_history(db::WriteTransaction& transaction, std::int64_t lot_id, std::int64_t old_status_id,
                                   std::int64_t new_status_id, std::int64_t user_id,
                                   std::optional<std::string> const& reason)
{
    TRY(transaction.execute("INSERT INTO lot_status_history (lot_id, old_status, new_status, changed_by, reason) "
                            "VALUES (?, ?, ?, ?, ?)",
                            lot_id, old_status_id, new_status_id, user_id, reason));
    return {};
}

Result<std::int64_t> change_lot_status(db::WriteTransaction& transaction, std::int64_t lot_id,
                                       std::int64_t new_status_id, std::int64_t user_id,
                                       std::optional<std::string> const& reason)
{
    auto const old_status_id = TRY(get_lot_by_id(transaction, lot_id)).status_id;
    TRY(update_lot_status(transaction, lot_id, new_status_id));
    TRY(insert_status_history(transaction, lot_id, old_status_id, new_status_id, user_id, reason));
    return old_status_id;
}

Result<void> change_lots_status(db::WriteTransaction& transaction, std::vector<std::int64_t> const& lot_ids,
                                std::int64_t new_status_id, std::int64_t user_id, std::string const& reason)
{
    auto const ids = db::id_array(lot_ids);
    auto const missing = TRY(db::query_one<std::int64_t>(
        transaction,
        "SELECT COUNT(*) AS missing FROM (SELECT DISTINCT value AS id FROM json_each(?)) chosen "
        "WHERE NOT EXISTS (SELECT 1 FROM lots WHERE lots.id = chosen.id)",
        db::read<std::int64_t>, ids));
    if (missing > 0)
        return std::unexpected(db::missing_row(db::WhenMissing::ReadFails));
    TRY(transaction.execute("WITH chosen AS (SELECT key AS position, value AS lot_id, "
                            "  ROW_NUMBER() OVER (PARTITION BY value ORDER BY key) AS pass FROM json_each(?)) "
                            "INSERT INTO lot_status_history (lot_id, old_status, new_status, changed_by, reason) "
                            "SELECT chosen.lot_id, CASE WHEN chosen.pass = 1 THEN lots.status_id ELSE ? END, ?, ?, ? "
                            "FROM chosen JOIN lots ON lots.id = chosen.lot_id ORDER BY chosen.position",
                            ids, new_status_id, new_status_id, user_id, reason));
    TRY(transaction.execute("UPDATE lots SET status_id = ? WHERE id IN (SELECT value FROM json_each(?))", new_status_id,
                            ids));
    return {};
}

Result<std::vector<std::int64_t>> filter_lots_by_status(db::Connection& connection,
                                                        std::vector<std::int64_t> const& lot_ids,
                                                        std::vector<std::int64_t> const& status_ids)
{
    return connection.query<std::int64_t>(
        "SELECT chosen.value AS lot_id FROM json_each(?) chosen JOIN lots ON lots.id = chosen.value "
        "WHERE lots.status_id IN (SELECT value FROM json_each(?)) ORDER BY chosen.key",
        db::read<std::int64_t>, db::id_array(lot_ids), db::id_array(status_ids));
}

Result<std::vector<LotStatus>> get_lot_statuses(db::Connection& connection)
{
    return connection.query<LotStatus>("SELECT id, code, description FROM lot_status ORDER BY id", db::read<LotStatus>);
}

Result<std::vector<std::int64_t>> get_lot_ids_by_delivery_document(db::Connection& connection,
                                                                   std::int64_t delivery_document_id)
{
    return connection.query<std::int64_t>(
        "SELECT lot_id FROM delivery_document_items WHERE delivery_document_id = ? AND lot_id IS NOT NULL",
        db::read<std::int64_t>, delivery_document_id);
}

Result<std::int64_t> count_production_usage(db::Connection& connection, std::int64_t lot_id)
{
    return count(connection, "SELECT COUNT(*) AS counted FROM production_batch_ingredients WHERE source_lot_id = ?",
                 lot_id);
}

Result<std::int64_t> count_quality_controls_of_lot(db::Connection& connection, std::int64_t lot_id)
{
    return count(connection, "SELECT COUNT(*) AS counted FROM quality_control_lots WHERE lot_id = ?", lot_id);
}

Result<std::int64_t> count_recalls_of_lot(db::Connection& connection, std::int64_t lot_id)
{
    return count(connection, "SELECT COUNT(*) AS counted FROM recall_lots WHERE lot_id = ?", lot_id);
}

Result<std::int64_t> count_lot_storage(db::Connection& connection, std::int64_t lot_id)
{
    return count(connection, "SELECT count(id) AS counted FROM lot_storage WHERE lot_id = ?", lot_id);
}

Result<void> delete_lot(db::WriteTransaction& transaction, std::int64_t lot_id)
{
    TRY(transaction.execute("DELETE FROM lots WHERE id = ?", lot_id));
    return {};
}

Result<void> delete_lot_storage(db::WriteTransaction& transaction, std::int64_t lot_id)
{
    TRY(transaction.execute("DELETE FROM lot_storage WHERE lot_id = ?", lot_id));
    return {};
}

std::string const& available_lots_statement()
{
    // The per-lot totals hold one row per lot and movement type, so the
    // balance adds a handful of rows instead of every movement of the lot.
    static std::string const sql = "SELECT l.id AS lot_id, l.number AS lot_number, l.expiration_date, "
                                   "CAST(COALESCE(SUM("
        + inventory_repository::signed_quantity_sql("t.movement_type", "t.quantity")
        + "), 0.0) AS REAL) AS quantity_available, "
          "l.unit_of_measure_id AS unit_of_measure_id, um.symbol AS um_symbol "
          "FROM lots l "
          "JOIN lot_movement_totals t ON t.lot_id = l.id "
          "LEFT JOIN units_of_measure um ON um.id = l.unit_of_measure_id "
          // "+" keeps the planner on the food's index: through the status
          // index it would walk every active lot.
          "LEFT JOIN lot_status ls ON ls.id = +l.status_id "
          "WHERE l.food_id = ? AND ls.code = 'active' "
          "GROUP BY l.id, l.number, l.expiration_date, l.unit_of_measure_id, um.symbol "
          "HAVING quantity_available > 0 "
          "ORDER BY l.expiration_date ASC, l.number ASC";
    return sql;
}

Result<std::vector<SaleableLot>> get_available_lots_for_food(db::Connection& connection, std::int64_t food_id)
{
    return connection.query<SaleableLot>(available_lots_statement(), db::read<SaleableLot>, food_id);
}

Result<bool> lot_number_in_use(db::Connection& connection, std::string_view number)
{
    auto const found = TRY(connection.query_optional<std::int64_t>(
        "SELECT 1 AS found FROM lots WHERE number = ? LIMIT 1", db::read<std::int64_t>, number));
    return found.has_value();
}

namespace {

// One lookup of the per-lot totals for each lot, named once so that the
// balance is computed once per lot.
std::string const& active_lot_balances()
{
    static std::string const sql = "SELECT l.food_id, l.expiration_date, (SELECT TOTAL("
        + inventory_repository::signed_quantity_sql("t.movement_type", "t.quantity")
        + ") FROM lot_movement_totals t WHERE t.lot_id = l.id) AS balance "
          "FROM lots l JOIN lot_status ls ON ls.id = l.status_id WHERE ls.code = 'active'";
    return sql;
}

} // namespace

Result<std::vector<LotBalance>> get_active_lot_balances(db::Connection& connection)
{
    return connection.query<LotBalance>(active_lot_balances(), db::read<LotBalance>);
}

Result<std::vector<LotBalance>> get_active_lot_balances_of(db::Connection& connection,
                                                           std::vector<std::int64_t> const& food_ids)
{
    return connection.query<LotBalance>(active_lot_balances() + " AND l.food_id IN (SELECT value FROM json_each(?))",
                                        db::read<LotBalance>, db::id_array(food_ids));
}

Result<void> for_each_lot_to_allocate(db::Connection& connection, records::RowVisitor<LotStorageOverview> const& visit)
{
    static std::string const sql = lots_to_allocate_sql("");
    return connection.for_each_row(sql, [&](db::Row const& row) { visit(db::read<LotStorageOverview>(row)); });
}

Result<std::vector<LotStorageOverview>> get_lots_to_allocate_of(db::Connection& connection,
                                                                std::vector<std::int64_t> const& lot_ids)
{
    static std::string const sql = lots_to_allocate_sql("AND l.id IN (SELECT value FROM json_each(?))");
    return connection.query<LotStorageOverview>(sql, db::read<LotStorageOverview>, db::id_array(lot_ids));
}

namespace {

db::ListDescription const& lot_group_list(bool awaiting) { return awaiting ? lots_to_allocate_list : lot_storage_list; }

db::IndexedStatements const& lot_group_statements(bool awaiting)
{
    static db::IndexedStatements const every(lot_storage_list, lot_group_rows_sql);
    static db::IndexedStatements const short_of_placement(lots_to_allocate_list, lot_group_rows_sql);
    return awaiting ? short_of_placement : every;
}

} // namespace

std::string const& lot_group_window_statement(bool awaiting) { return lot_group_statements(awaiting).window; }

std::string const& lot_group_count_statement(bool awaiting) { return lot_group_statements(awaiting).count; }

Result<LotGroupWindowRows> list_lot_group_window(db::Connection& connection, ListWindow const& window, bool awaiting)
{
    return db::read_window<std::vector<LotStorageOverview>>(
        connection, lot_group_list(awaiting), lot_group_statements(awaiting), { .window = window },
        [&](std::string const& sql, auto const&... parameters) {
            return connection.query<LotStorageOverview>(sql, db::read<LotStorageOverview>, parameters...);
        },
        groups_in);
}

Result<std::vector<LotStorageOverview>> list_lots_in_storage_unit(db::Connection& connection,
                                                                  std::int64_t storage_unit_id)
{
    static std::string const sql = lots_to_allocate_sql("AND su.id = ?");
    return connection.query<LotStorageOverview>(sql, db::read<LotStorageOverview>, storage_unit_id);
}

Result<std::vector<ProductionQcLot>> get_production_qc_lots(db::Connection& connection, std::int64_t food_id)
{
    return connection.query<ProductionQcLot>(
        "SELECT l.id AS lot_id, l.number AS lot_number, l.expiration_date, "
        "CAST(ROUND(COALESCE(SUM(CASE WHEN im.movement_type = 'production_output' THEN im.quantity ELSE 0.0 END), "
        "0.0), 2) AS REAL) AS produced, um.symbol AS um_symbol "
        "FROM lots l LEFT JOIN inventory_movements im ON im.lot_id = l.id "
        "LEFT JOIN units_of_measure um ON um.id = l.unit_of_measure_id "
        "WHERE l.food_id = ? AND l.lot_type = 'internal' GROUP BY l.id, l.number, l.expiration_date, um.symbol "
        // A lot stored without expiry holds the empty text; it comes last.
        "ORDER BY NULLIF(l.expiration_date, '') IS NULL, l.expiration_date ASC, l.number ASC",
        db::read<ProductionQcLot>, food_id);
}

} // namespace quorbel::lot_repository
