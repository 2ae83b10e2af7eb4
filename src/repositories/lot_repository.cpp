#include "repositories/lot_repository.hpp"

#include "db/row_reading.hpp"
#include "db/search_functions.hpp"
#include "db/window_count.hpp"
#include "ground/text.hpp"
#include "repositories/inventory_repository.hpp"

#include <fmt/format.h>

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

// A lot group is the lots of one food, supplier and number; it is listed
// when what its lots received is not 0.
constexpr char const* kLotGroupColumns = "SELECT l.food_id, l.supplier_id, l.number ";
constexpr char const* kGroupedLotJoins
    = "JOIN foods f ON f.id = l.food_id JOIN lot_placement_totals p ON p.lot_id = l.id ";
constexpr char const* kLotGroupsEnd = "GROUP BY l.food_id, l.supplier_id, l.number HAVING SUM(p.received) <> 0 ";

// The suppliers and the foods whose texts contain the search (?1).
constexpr char const* kSuppliersFound = "SELECT c.id FROM companies c WHERE c.legal_name LIKE ?1 ESCAPE '\\'";
constexpr char const* kFoodsFound
    = "SELECT f.id FROM foods f WHERE f.name LIKE ?1 ESCAPE '\\' OR f.gtin LIKE ?1 ESCAPE '\\'";

// A lot matches the search (?1) when its supplier, food, number or expiry
// (stored or shown) contains it; the suppliers and foods are looked up
// once, as a set.
std::string const kLotSearch = std::string("(l.supplier_id IN (") + kSuppliersFound + ") OR l.food_id IN ("
    + kFoodsFound + ") OR l.number LIKE ?1 ESCAPE '\\' OR " + db::shown_date_test("l.expiration_date") + ") ";

// Every lot the search may match by its number or expiry, found through the
// lots' number (their text search index when the search has one:
// `indexed`) and expiry indexes instead of by testing each lot: the search
// itself then picks among these. A scan of expiry dates the search cannot
// match is skipped whole.
std::string lot_search_candidates(bool indexed)
{
    return "l.id IN (" + db::rows_with_text(indexed, "lot_number_search", "lots", "number") + " UNION ALL "
        + db::rows_with_shown_date("SELECT e.id FROM lots e", "e.expiration_date") + ") ";
}

// The listed groups, or those with a lot awaiting storage when `awaiting`.
std::string listed_groups_test(bool awaiting)
{
    return std::string("g.received <> 0 ") + (awaiting ? "AND g.short_lots > 0 " : "");
}

// The listed groups whose supplier or food is found, each once, read from
// the groups' keys by food and by supplier: the search (?1) matches all
// their lots, so what those received, the group's own total, is not 0.
std::string groups_of_found_sql(bool awaiting)
{
    auto const listed = listed_groups_test(awaiting);
    return std::string("SELECT g.food_id, g.supplier_id, g.number FROM lot_groups g WHERE g.food_id IN (") + kFoodsFound
        + ") AND " + listed
        + "UNION ALL SELECT g.food_id, g.supplier_id, g.number FROM lot_groups g WHERE g.supplier_id IN ("
        + kSuppliersFound + ") AND g.food_id NOT IN (" + kFoodsFound + ") AND " + listed;
}

// Whether the received total of the kept group `group`, as the list shows
// it with the unit of a lot of theirs ("7,65 kg"), contains the search (?1).
std::string shown_received_test(std::string_view group)
{
    auto const key = fmt::format(
        "u.food_id = {0}.food_id AND u.supplier_id = {0}.supplier_id AND u.number = {0}.number", group);
    return db::shown_quantity_test(std::string(group) + ".received",
                                   "(SELECT u.unit_of_measure_id FROM lots u WHERE " + key + " LIMIT 1)", " ");
}

// The kept groups whose received total as shown contains the search (?1).
std::string groups_by_shown_received(bool awaiting)
{
    return "UNION SELECT k.food_id, k.supplier_id, k.number FROM "
        + db::gated(db::shown_quantity_possible(" "), "lot_groups k") + " WHERE k.received <> 0 "
        + (awaiting ? "AND k.short_lots > 0 " : "") + "AND " + shown_received_test("k");
}

// The lot groups that match the search (?1): those of the suppliers and
// foods found, the matching lots of each other group, grouped, and the
// groups whose received total matches; only those with a lot awaiting
// storage when `awaiting`. The lots are those the search may match by
// number or expiry (through the text search index when `indexed`).
std::string searched_lot_groups_sql(bool awaiting, bool indexed)
{
    auto const awaiting_join = awaiting
        ? "JOIN lot_groups a ON a.food_id = l.food_id AND a.supplier_id = l.supplier_id "
          "AND a.number = l.number AND a.short_lots > 0 "
        : "";
    return groups_of_found_sql(awaiting) + "UNION " + kLotGroupColumns + "FROM lots l " + awaiting_join
        + kGroupedLotJoins + "WHERE l.lot_type = 'incoming' AND " + lot_search_candidates(indexed) + "AND " + kLotSearch
        + kLotGroupsEnd + groups_by_shown_received(awaiting);
}

// Every listed lot group, or those with a lot awaiting storage, from the
// group rows the schema keeps, named g (each read from its own partial
// index).
std::string kept_lot_groups_sql(bool awaiting, std::string_view columns)
{
    return std::string("SELECT ") + std::string(columns) + " FROM lot_groups g WHERE " + listed_groups_test(awaiting);
}

// What a window of groups carries to order its rows, from the kept group g.
constexpr char const* kLotGroupOrderColumns = "g.food_id, g.supplier_id, g.number, g.earliest_expiry, g.food_name ";

// A group comes where its first lot comes in the list of every lot by
// expiry, food and number; groups alike in all three follow their key, so
// that windows neither skip nor repeat a group.
constexpr char const* kLotGroupOrder = "ORDER BY g.earliest_expiry, g.food_name, g.number, g.food_id, g.supplier_id ";

// The rows of one window of lot groups (?2 limit, ?3 offset), in the groups'
// order, each group's lots by expiry. Every window statement is bound the
// same way: ?1 the search (NULL for the kept groups, which have none), ?2
// and ?3.
std::string lot_group_window_sql(std::string const& groups, std::string_view columns = "")
{
    return lots_to_allocate_sql(
        "",
        "w.earliest_expiry, w.food_name, w.number, w.food_id, w.supplier_id, l.expiration_date, su.name, l.id, ls.id",
        "WITH window_groups AS (" + groups + kLotGroupOrder + "LIMIT ?2 OFFSET ?3) ",
        "JOIN window_groups w ON w.food_id = l.food_id AND w.supplier_id = l.supplier_id AND w.number = l.number ",
        columns);
}

std::string kept_lot_group_window_sql(bool awaiting)
{
    return lot_group_window_sql(kept_lot_groups_sql(awaiting, kLotGroupOrderColumns));
}

// A window of the groups a search picks, with how many groups they are,
// from one grouping.
std::string searched_lot_group_window_sql(bool awaiting, bool indexed)
{
    return lot_group_window_sql(
        std::string("SELECT ") + kLotGroupOrderColumns + ", COUNT(*) OVER () AS matching_rows FROM ("
            + searched_lot_groups_sql(awaiting, indexed)
            + ") s JOIN lot_groups g ON g.food_id = s.food_id AND g.supplier_id = s.supplier_id "
              "AND g.number = s.number ",
        ", w.matching_rows ");
}

// Whether the supplier or the food of the kept group g is found.
std::string const kGroupOfFound = std::string("g.supplier_id IN (") + kSuppliersFound + ") OR g.food_id IN ("
    + kFoodsFound + ")";

// Whether the kept group g matches the search (?1) as grouping its lots
// does. Its supplier, food and number are those of every lot of its, so
// that one of them matching matches them all: what they received, g's own
// received total, is not 0, as the group is listed. Else its received total
// as shown, or what its lots whose expiry matches received, not 0.
std::string const kKeptGroupMatches = "(" + kGroupOfFound + " OR g.number LIKE ?1 ESCAPE '\\' OR "
    + shown_received_test("g") + " OR ((may_be_in_date(?1) OR " + db::holds_undated_text("lots", "expiration_date")
    + ") AND (SELECT SUM(p.received) FROM lots l " + kGroupedLotJoins
    + "WHERE l.food_id = g.food_id AND l.supplier_id = g.supplier_id AND l.number = g.number "
      "AND l.lot_type = 'incoming' AND "
    + db::shown_date_test("l.expiration_date") + ") <> 0)) ";

// Every listed group that matches the search (with a lot awaiting storage
// when `awaiting`), tested in the groups' order.
std::string walked_lot_groups_sql(bool awaiting, std::string_view columns)
{
    return kept_lot_groups_sql(awaiting, columns) + "AND " + kKeptGroupMatches;
}

// Whether the search matches at least `percent` % of the listed groups
// `sample` (a query of their keys and received totals) names, the sample
// read once.
std::string group_share_sql(std::string const& sample, int percent)
{
    return "WITH g AS (" + sample + ") SELECT COUNT(*) FILTER (WHERE " + kKeptGroupMatches + ") * 100 >= COUNT(*) * "
        + std::to_string(percent) + " FROM g";
}

// A search that matches many of the first groups finds its window by testing
// the groups in their order, as a list without search does; and when it
// matches most groups, it is counted that way too. Fewer are
// found by grouping the lots the search may match. Judged on 200 groups of
// the list (every group, or those with a lot awaiting storage), the first
// and those of 200 lots spread over all (picked by id, not by a scan).
std::string often_among_first_groups_sql(bool awaiting)
{
    return group_share_sql(kept_lot_groups_sql(awaiting, "g.food_id, g.supplier_id, g.number, g.received")
                               + kLotGroupOrder + "LIMIT 200",
                           25);
}

std::string most_among_all_groups_sql(bool awaiting)
{
    return group_share_sql("WITH RECURSIVE k (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 200) "
                           "SELECT DISTINCT g.food_id, g.supplier_id, g.number, g.received FROM k "
                           "JOIN lots l ON l.id = k.i * max(1, (SELECT max(id) FROM lots) / 200) "
                           "JOIN lot_groups g ON g.food_id = l.food_id AND g.supplier_id = l.supplier_id "
                           "AND g.number = l.number WHERE g.received <> 0 "
                               + std::string(awaiting ? "AND g.short_lots > 0" : ""),
                           75);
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

std::string const& kept_lot_group_window_statement(bool awaiting)
{
    static std::string const every = kept_lot_group_window_sql(false);
    static std::string const short_of_placement = kept_lot_group_window_sql(true);
    return awaiting ? short_of_placement : every;
}

std::string const& kept_lot_group_matches_statement(bool awaiting)
{
    static std::string const every = kept_lot_groups_sql(false, "1");
    static std::string const short_of_placement = kept_lot_groups_sql(true, "1");
    return awaiting ? short_of_placement : every;
}

namespace {

// Every statement a search of the list (every group, or those with a lot
// awaiting storage) may take.
struct SearchedLotGroupStatements {
    explicit SearchedLotGroupStatements(bool awaiting)
        : grouped_windows { searched_lot_group_window_sql(awaiting, false),
                            searched_lot_group_window_sql(awaiting, true) }
        , grouped_matches { "SELECT 1 FROM (" + searched_lot_groups_sql(awaiting, false) + ")",
                            "SELECT 1 FROM (" + searched_lot_groups_sql(awaiting, true) + ")" }
        , walked_window(lot_group_window_sql(walked_lot_groups_sql(awaiting, kLotGroupOrderColumns)))
        , walked_matches(walked_lot_groups_sql(awaiting, "1") + kLotGroupOrder)
        , often_among_first(often_among_first_groups_sql(awaiting))
        , most_among_all(most_among_all_groups_sql(awaiting))
    {
    }

    std::string grouped_windows[2];
    std::string grouped_matches[2];
    std::string walked_window;
    std::string walked_matches;
    std::string often_among_first;
    std::string most_among_all;
};

} // namespace

// A search found often among the first groups (often_among_first_groups_sql)
// tests the groups in their order for its window: it matches too many
// groups to gather and sort them all, and enough that a window near the
// head comes within a few thousand groups tested. Its count is then as
// most_among_all_groups_sql tells, in that order or grouped. Any other
// search groups the lots it may match (through the text search index when
// it has trigrams), for its window and its count at once.
Result<LotGroupWindowRows> list_lot_group_window(db::Connection& connection, ListWindow const& window, bool awaiting)
{
    auto const pattern = window.search_pattern();
    LotGroupWindowRows answer;
    auto const keep = [&](db::Row const& row) { answer.rows.push_back(db::read<LotStorageOverview>(row)); };
    if (!pattern) {
        TRY(connection.for_each_row(kept_lot_group_window_statement(awaiting), keep, pattern, window.limit,
                                    window.offset));
        answer.count = TRY(
            db::count_window(connection, kept_lot_group_matches_statement(awaiting), window, groups_in(answer.rows)));
        return answer;
    }
    static SearchedLotGroupStatements const of_list[2] { SearchedLotGroupStatements(false),
                                                         SearchedLotGroupStatements(true) };
    auto const& statements = of_list[awaiting];
    auto const indexed = db::search_trigrams_of(window.search).has_value();
    auto const count_of_groups = [&](std::string const& matches, std::size_t groups) {
        return db::count_window(connection, matches, window, groups, pattern);
    };
    if (TRY(db::count_rows(connection, statements.often_among_first, pattern)) == 0) {
        auto const count_empty = [&](std::size_t none) {
            return count_of_groups(statements.grouped_matches[indexed], none);
        };
        answer.count = TRY(db::for_each_counted_row(connection, statements.grouped_windows[indexed], keep, count_empty,
                                                    pattern, window.limit, window.offset));
        return answer;
    }
    TRY(connection.for_each_row(statements.walked_window, keep, pattern, window.limit, window.offset));
    auto const groups = groups_in(answer.rows);
    if (auto const told = window.count_told_by(groups))
        answer.count = *told;
    else {
        auto const most = TRY(db::count_rows(connection, statements.most_among_all, pattern)) != 0;
        answer.count = TRY(
            count_of_groups(most ? statements.walked_matches : statements.grouped_matches[indexed], groups));
    }
    return answer;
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
