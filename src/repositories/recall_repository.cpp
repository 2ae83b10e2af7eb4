/*
 * Runs the SQL behind recalls: it creates them, links lots to them, previews what a set of lots
 * would involve, lists them with their lots and customers, and takes the rows away again. Lists of
 * ids travel as one JSON array that json_each unpacks, so a single bound parameter serves a list
 * of any length. The recall list is built from shared SQL pieces, used both by the full read and
 * by recall_list, which drives the searched windows. The questions asked before a removal, such as
 * which lots to release, read recall_lots, so they must run while those rows are still there.
 */
#include "repositories/recall_repository.hpp"

#include "db/list_window_read.hpp"
#include "db/row_reading.hpp"
#include "repositories/inventory_repository.hpp"

#include <fmt/format.h>

#include <array>

namespace quorbel::recall_repository {

Result<std::int64_t> create_recall(db::WriteTransaction& transaction, std::string const& recall_code,
                                   std::int64_t recall_type_id, std::string const& opened_at, std::string const& reason,
                                   std::int64_t authority_notified, std::optional<std::string> const& notes)
{
    // A failed insert leaves the function here, so the id below is read only after a row was
    // written. It has to be read before another insert runs on the transaction.
    TRY(transaction.execute("INSERT INTO recalls (recall_code, recall_type, opened_at, reason, authority_notified, "
                            "notes) VALUES (?, ?, ?, ?, ?, ?)",
                            recall_code, recall_type_id, opened_at, reason, authority_notified, notes));
    return transaction.last_insert_id();
}

Result<void> add_recall_lots(db::WriteTransaction& transaction, std::int64_t recall_id,
                             std::vector<std::int64_t> const& lot_ids)
{
    // ORDER BY key inserts the lots in the order of the given list, and OR IGNORE passes over a
    // pair that already exists instead of failing the statement. For recall 5 and lots 7, 3, 7 the
    // links 5-7 and 5-3 are added and the second 7 is skipped. An empty list unpacks to no rows
    // and inserts nothing.
    TRY(transaction.execute("INSERT OR IGNORE INTO recall_lots (recall_id, lot_id) "
                            "SELECT ?, value FROM json_each(?) ORDER BY key",
                            recall_id, db::id_array(lot_ids)));
    return {};
}

Result<std::optional<std::int64_t>> get_recall_type_id_by_code(db::Connection& connection, std::string const& code)
{
    // An unknown code answers none, not an error, so the caller decides what a missing type means.
    return connection.query_optional<std::int64_t>("SELECT id FROM recall_types WHERE code = ? LIMIT 1",
                                                   db::read<std::int64_t>, code);
}

Result<std::vector<PreviewFigures>> get_preview_figures(db::Connection& connection,
                                                        std::vector<std::int64_t> const& lot_ids)
{
    // Stock and sales are summed in separate subqueries because one joint join would multiply
    // them: two movement totals beside three sale items would count each total three times.
    // COALESCE and CAST give a lot without movements or sales 0.0 as a real number instead of
    // NULL. Items of 2.0 and 3.5 sold to one customer give sold_quantity 5.5 and sold_customers 1.
    // The sign of each movement comes from the inventory repository's own expression, so that rule
    // is kept in one place.
    static std::string const sql = "WITH chosen AS (SELECT DISTINCT value AS lot_id FROM json_each(?)) "
                                   "SELECT chosen.lot_id, lots.number AS lot_number, foods.name AS food_name, "
                                   "  (SELECT CAST(COALESCE(SUM("
        + inventory_repository::signed_quantity_sql("totals.movement_type", "totals.quantity")
        + "), 0.0) AS REAL) FROM lot_movement_totals totals WHERE totals.lot_id = chosen.lot_id) AS available, "
          "  (SELECT CAST(COALESCE(SUM(si.quantity), 0.0) AS REAL) FROM sale_items si "
          "     JOIN sales s ON s.id = si.sale_id WHERE si.lot_id = chosen.lot_id) AS sold_quantity, "
          "  (SELECT COUNT(DISTINCT s.customer_id) FROM sale_items si "
          "     JOIN sales s ON s.id = si.sale_id WHERE si.lot_id = chosen.lot_id) AS sold_customers "
          "FROM chosen JOIN lots ON lots.id = chosen.lot_id JOIN foods ON foods.id = lots.food_id";
    return connection.query<PreviewFigures>(sql, db::read<PreviewFigures>, db::id_array(lot_ids));
}

Result<std::vector<DescendantLot>> get_lot_names(db::Connection& connection, std::vector<std::int64_t> const& lot_ids)
{
    // DISTINCT answers a lot once even when the list repeats it: ids 4, 4, 9 give at most two
    // rows. The inner joins are what drop a lot without its row or food.
    return connection.query<DescendantLot>(
        "WITH chosen AS (SELECT DISTINCT value AS lot_id FROM json_each(?)) "
        "SELECT chosen.lot_id, lots.number AS lot_number, foods.name AS food_name "
        "FROM chosen JOIN lots ON lots.id = chosen.lot_id JOIN foods ON foods.id = lots.food_id",
        db::read<DescendantLot>, db::id_array(lot_ids));
}

Result<std::int64_t> count_customers_of_lots(db::Connection& connection, std::vector<std::int64_t> const& lot_ids)
{
    // The customers are counted over all the lots together, because adding up sold_customers from
    // the preview would count some twice: a customer who bought lots 1 and 2 adds one to each
    // preview row but only one here. COUNT answers a row even for an empty list, with 0, so
    // reading exactly one row is enough.
    return db::query_one<std::int64_t>(
        connection,
        "SELECT COUNT(DISTINCT s.customer_id) AS customers FROM sale_items si JOIN sales s ON s.id = si.sale_id "
        "WHERE si.lot_id IN (SELECT value FROM json_each(?))",
        db::read<std::int64_t>, db::id_array(lot_ids));
}

namespace {

// Both the full list and the windows select these columns. They rely on the aliases r and rt that
// kRecallFrom defines, so the two texts must change together.
constexpr char const* kRecallRecord = "r.id, r.recall_code, rt.name AS recall_type_name, r.opened_at, "
                                      "r.closed_at, r.reason, r.authority_notified, r.notes";
// A recall of an unknown type is not listed.
constexpr char const* kRecallFrom = "FROM recalls r JOIN recall_types rt ON rt.id = r.recall_type";
// The id settles the order of recalls opened at the same moment. Without it two windows read one
// after the other could repeat or miss one of them.
constexpr char const* kRecallOrder = "ORDER BY r.opened_at DESC, r.id DESC";

// The cells of the recalls page's list, every one searched: code, opening
// date, type, the number of its lots the row counts (those whose lot and
// food exist), reason and whether the authorities were notified.
constexpr std::array kRecallListColumns {
    db::ListColumn { .heading = "codice-2", .kind = db::CellKind::text, .source = "r.recall_code" },
    db::ListColumn { .heading = "checks-list-date-th", .kind = db::CellKind::date, .source = "r.opened_at" },
    db::ListColumn { .heading = "foods-list-type-th", .kind = db::CellKind::text, .source = "rt.name" },
    db::ListColumn { .heading = "n-lotti",
                     .kind = db::CellKind::composite,
                     .source = "(SELECT COUNT(*) FROM recall_lots n JOIN lots l ON l.id = n.lot_id "
                               "JOIN foods f ON f.id = l.food_id WHERE n.recall_id = r.id)" },
    db::ListColumn { .heading = "motivo-2", .kind = db::CellKind::text, .source = "r.reason" },
    db::ListColumn { .heading = "autorita",
                     .kind = db::CellKind::badge,
                     .source = "CASE WHEN r.authority_notified = 1 THEN 'yes' ELSE 'no' END" },
};

// The writes that change what a recall's row shows: the recall, its type,
// and its lots and their foods, which its number of lots counts, by the
// columns the row shows or counts by.
constexpr std::array kRecallSources {
    db::KeptSource { .table = "recalls", .rows = "SELECT {row}.id" },
    db::KeptSource {
        .table = "recall_types", .rows = "SELECT id FROM recalls WHERE recall_type = {row}.id", .columns = "id, name" },
    db::KeptSource { .table = "recall_lots", .rows = "SELECT {row}.recall_id" },
    db::KeptSource { .table = "lots",
                     .rows = "SELECT recall_id FROM recall_lots WHERE lot_id = {row}.id",
                     .columns = "id, food_id" },
    db::KeptSource { .table = "foods",
                     .rows = "SELECT rl.recall_id FROM recall_lots rl JOIN lots l ON l.id = rl.lot_id "
                             "WHERE l.food_id = {row}.id",
                     .columns = "id" },
};

// A lot whose row or food is gone is not listed.
constexpr char const* kRecallLotRows
    = "SELECT rl.recall_id, rl.lot_id, l.number AS lot_number, f.name AS food_name, "
      "COALESCE(ls.code, '') AS status_code FROM recall_lots rl JOIN lots l ON l.id = rl.lot_id "
      "JOIN foods f ON f.id = l.food_id LEFT JOIN lot_status ls ON ls.id = l.status_id ";
// The leading space is needed when this text follows the closing bracket of a WHERE condition, as
// in get_lots_of_recalls. Sorting by recall first keeps the lots of one recall next to each other.
constexpr char const* kRecallLotOrder = " ORDER BY rl.recall_id, rl.lot_id";

} // namespace

// The filter "1" is true for every row, since this list has no filter besides the search. It
// therefore takes no parameter of its own, and the next free number is 2; a filter that used ?2
// would have to move it to 3, as ingredient_list does. The index names the same column and
// direction that kRecallOrder sorts by first.
db::ListDescription const recall_list {
    .record = kRecallRecord,
    .from = kRecallFrom,
    .columns = kRecallListColumns,
    .filters = "1",
    .order = kRecallOrder,
    .next_parameter = 2,
    .index = { .name = "list_search_recalls",
               .id = "r.id",
               .sources = kRecallSources,
               .first_day = "r.opened_at",
               .latest_first = true },
};

Result<std::vector<Recall>> list_recalls(db::Connection& connection)
{
    // Built from the same three pieces as recall_list, so the full list and the windows agree on
    // columns, joins and order. The text has no parameters and is put together once, on the first
    // call.
    static std::string const sql = fmt::format("SELECT {} {} {}", kRecallRecord, kRecallFrom, kRecallOrder);
    return connection.query<Recall>(sql, db::read<Recall>);
}

Result<db::WindowRead<std::vector<Recall>>> list_recall_window(db::Connection& connection, ListWindow const& window)
{
    // The statements depend only on the list's description, so they are prepared once and shared
    // by later calls; what differs between calls arrives in `window`.
    static db::IndexedStatements const statements(recall_list);
    return db::read_record_window<Recall>(connection, recall_list, statements, { .window = window });
}

Result<std::vector<RecallLotRow>> get_all_recall_lots(db::Connection& connection)
{
    // The first piece becomes a std::string because two character pointers cannot be joined with
    // +. Its LEFT JOIN on the status keeps a lot whose status is unknown, with an empty
    // status_code.
    return connection.query<RecallLotRow>(std::string(kRecallLotRows) + kRecallLotOrder, db::read<RecallLotRow>);
}

Result<std::vector<RecallLotRow>> get_lots_of_recalls(db::Connection& connection,
                                                      std::vector<std::int64_t> const& recall_ids)
{
    // The condition goes between the rows and their order, the only place SQL accepts it. An empty
    // list of recalls matches nothing and gives no rows.
    return connection.query<RecallLotRow>(
        std::string(kRecallLotRows) + "WHERE rl.recall_id IN (SELECT value FROM json_each(?))" + kRecallLotOrder,
        db::read<RecallLotRow>, db::id_array(recall_ids));
}

Result<std::vector<RecallCustomer>> get_recall_customers(db::Connection& connection, std::int64_t recall_id)
{
    // Grouping by the company's id gives one row for each customer and keeps two customers of the
    // same name apart. A customer who bought 2.0 of one lot and 1.5 of another lot of the recall
    // appears once with 3.5. The sum relies on each lot being linked to the recall once, since a
    // double link would double its sales.
    return connection.query<RecallCustomer>(
        "SELECT c.id AS customer_id, c.legal_name AS customer_name, c.email, c.phone, "
        "CAST(COALESCE(SUM(si.quantity), 0.0) AS REAL) AS quantity "
        "FROM recall_lots rl JOIN sale_items si ON si.lot_id = rl.lot_id JOIN sales s ON s.id = si.sale_id "
        "JOIN companies c ON c.id = s.customer_id WHERE rl.recall_id = ? "
        "GROUP BY c.id ORDER BY c.legal_name COLLATE BINARY, c.id",
        db::read<RecallCustomer>, recall_id);
}

Result<std::vector<std::int64_t>> get_recall_lot_ids(db::Connection& connection, std::int64_t recall_id)
{
    // Reads the links alone, without joining lots, so it also answers lots whose row is gone,
    // which get_lots_of_recalls leaves out.
    return connection.query<std::int64_t>("SELECT lot_id FROM recall_lots WHERE recall_id = ?", db::read<std::int64_t>,
                                          recall_id);
}

Result<std::vector<std::int64_t>> get_lots_to_release(db::Connection& transaction, std::int64_t recall_id,
                                                      std::int64_t status_id)
{
    // The LEFT JOIN keeps links to lots that no longer exist, and the l.id IS NULL test is needed
    // for them because comparing their NULL status would never be true. A lot held by recalls 1
    // and 2 is not answered for recall 1, as recall 2 still holds it. Ask this before
    // delete_recall_lots, which removes the rows it reads.
    return transaction.query<std::int64_t>(
        "SELECT rl.lot_id FROM recall_lots rl LEFT JOIN lots l ON l.id = rl.lot_id "
        "WHERE rl.recall_id = ? AND (l.id IS NULL OR l.status_id <> ?) AND NOT EXISTS "
        "(SELECT 1 FROM recall_lots other WHERE other.lot_id = rl.lot_id AND other.recall_id <> rl.recall_id) "
        "ORDER BY rl.lot_id",
        db::read<std::int64_t>, recall_id, status_id);
}

Result<void> delete_recall_lots(db::WriteTransaction& transaction, std::int64_t recall_id)
{
    // Removes only the links. The recall's own row goes with delete_recall, and afterwards
    // get_recall_lot_ids finds nothing for this recall.
    TRY(transaction.execute("DELETE FROM recall_lots WHERE recall_id = ?", recall_id));
    return {};
}

Result<int> delete_recall(db::WriteTransaction& transaction, std::int64_t recall_id)
{
    // Answers the number of rows deleted, so 0 means that no recall had this id.
    return transaction.execute("DELETE FROM recalls WHERE id = ?", recall_id);
}

Result<std::vector<std::int64_t>> get_recall_ids_of_lots(db::Connection& connection,
                                                         std::vector<std::int64_t> const& lot_ids)
{
    // DISTINCT names a recall once even when it holds several of the lots. After
    // remove_lots_from_recalls the same question finds none, so it has to come first.
    return connection.query<std::int64_t>("SELECT DISTINCT recall_id FROM recall_lots "
                                          "WHERE lot_id IN (SELECT value FROM json_each(?)) ORDER BY recall_id",
                                          db::read<std::int64_t>, db::id_array(lot_ids));
}

Result<void> remove_lots_from_recalls(db::WriteTransaction& transaction, std::vector<std::int64_t> const& lot_ids)
{
    // Takes the lots out of every recall that holds them. A recall may be left with no lots; its
    // own row stays, and count_recall_lots then answers 0.
    TRY(transaction.execute("DELETE FROM recall_lots WHERE lot_id IN (SELECT value FROM json_each(?))",
                            db::id_array(lot_ids)));
    return {};
}

Result<std::int64_t> count_recall_lots(db::Connection& connection, std::int64_t recall_id)
{
    // Counts links, including those whose lot or food is gone, so it can exceed the number shown
    // in the recalls list. With three links, one of them to a deleted lot, this answers 3 and the
    // list shows 2.
    return db::query_one<std::int64_t>(connection, "SELECT COUNT(*) AS counted FROM recall_lots WHERE recall_id = ?",
                                       db::read<std::int64_t>, recall_id);
}

Result<std::vector<BlockedLot>> get_blocked_lots(db::Connection& connection)
{
    // Chosen by the lot's status and not by recall_lots, so a lot blocked without a recall is
    // listed too. A further status that should count as blocking has to be added to this IN list.
    return connection.query<BlockedLot>(
        "SELECT l.id AS lot_id, l.number AS lot_number, f.name AS food_name, ls.code AS status_code, "
        "ls.description AS status_description FROM lots l JOIN foods f ON f.id = l.food_id "
        "JOIN lot_status ls ON ls.id = l.status_id WHERE ls.code IN ('blocked', 'quarantined') "
        "ORDER BY f.name, l.number",
        db::read<BlockedLot>);
}

} // namespace quorbel::recall_repository
