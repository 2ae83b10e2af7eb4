#include "repositories/sale_repository.hpp"

#include "db/list_window_read.hpp"
#include "db/row_reading.hpp"
#include "ground/local_time.hpp"
#include "repositories/inventory_repository.hpp"

#include <array>

namespace quorbel::sale_repository {

namespace {

// A lot that may be offered for sale: own production, a finished product
// (LIKE also lets a small "l" through) and not expired before today, the
// program's date bound as the filter's one parameter. The sale itself checks
// each lot again, strictly.
constexpr char const* kSaleableLotFilter = "l.lot_type = 'internal' AND l.number LIKE 'L%' "
                                           "AND l.expiration_date IS NOT NULL "
                                           "AND l.expiration_date >= ? ";

std::string today() { return local_time::date_text(local_time::today()); }

constexpr char const* kSaleHeaderFrom = "FROM sales s "
                                        "JOIN companies c ON c.id = s.customer_id "
                                        "LEFT JOIN sale_channels sc ON sc.id = s.sale_channel_id ";

constexpr char const* kSaleItemFrom = "FROM sale_items si "
                                      "JOIN lots l ON l.id = si.lot_id "
                                      "JOIN foods f ON f.id = l.food_id "
                                      "LEFT JOIN units_of_measure um ON um.id = si.unit_of_measure_id ";

// Every sale with its items in one walk of the sale date index: each sale's
// items come from its own index entries, already by id, so nothing is
// sorted and no item waits in a map for its sale. The joins are LEFT so
// that a sale without items still has its row; an item whose lot or food is
// missing has no food id and is left out, as the item reads do.
constexpr char const* kSaleColumns
    = "SELECT s.id, s.customer_id, c.legal_name AS customer_name, s.document_number, s.sale_date, "
      "sc.name AS sale_channel_name, si.id AS item_id, si.lot_id, l.number AS lot_number, f.id AS item_food_id, "
      "f.name AS food_name, f.gtin, si.quantity, si.unit_of_measure_id, um.symbol AS um_symbol ";

constexpr char const* kSaleJoins = "JOIN companies c ON c.id = s.customer_id "
                                   "LEFT JOIN sale_channels sc ON sc.id = s.sale_channel_id "
                                   "LEFT JOIN sale_items si ON si.sale_id = s.id "
                                   "LEFT JOIN lots l ON l.id = si.lot_id "
                                   "LEFT JOIN foods f ON f.id = l.food_id "
                                   "LEFT JOIN units_of_measure um ON um.id = si.unit_of_measure_id ";

constexpr char const* kSaleOrder = "ORDER BY s.sale_date DESC, s.id DESC, si.id";

std::string const kSalesWithItemsSql = std::string(kSaleColumns) + "FROM sales s " + kSaleJoins + kSaleOrder;

// A sale's items as its row writes them, one per line in item order: lot,
// food and quantity with its unit ("CS1 - Caffè [7,65kg]"), or "—" for a
// sale without items. An item whose lot or food is gone is not shown.
constexpr char const* kShownItems
    = "ifnull((SELECT group_concat(shown.item, char(10)) FROM (SELECT ifnull(l.number, '') || ' - ' "
      "|| ifnull(f.name, '') || ' [' || shown_number(ifnull(si.quantity, 0)) || ifnull(um.symbol, '') || ']' AS item "
      "FROM sale_items si JOIN lots l ON l.id = si.lot_id JOIN foods f ON f.id = l.food_id "
      "LEFT JOIN units_of_measure um ON um.id = si.unit_of_measure_id WHERE si.sale_id = s.id ORDER BY si.id) shown), "
      "'—')";

// The cells of the sales page's list, every one searched. The sales are read
// in date order, each customer looked up from its sale (CROSS JOIN), so that
// a window reads no further than its rows; a sale whose customer is gone is
// not listed.
constexpr std::array kSaleListColumns {
    db::ListColumn { .heading = "canale", .kind = db::CellKind::text, .source = "sc.name" },
    db::ListColumn { .heading = "checks-list-date-th", .kind = db::CellKind::date, .source = "s.sale_date" },
    db::ListColumn { .heading = "n-documento", .kind = db::CellKind::text, .source = "s.document_number" },
    db::ListColumn { .heading = "cliente-2", .kind = db::CellKind::text, .source = "c.legal_name" },
    db::ListColumn { .heading = "alimenti", .kind = db::CellKind::composite, .source = kShownItems },
};

// The writes that change what a sale's row shows: the sale, its items, and
// the customers, channels, lots, foods and units they show, by the columns
// the row shows of them.
constexpr std::array kSaleSources {
    db::KeptSource { .table = "sales", .rows = "SELECT {row}.id" },
    db::KeptSource { .table = "sale_items", .rows = "SELECT {row}.sale_id" },
    db::KeptSource { .table = "companies",
                     .rows = "SELECT id FROM sales WHERE customer_id = {row}.id",
                     .columns = "id, legal_name" },
    db::KeptSource { .table = "sale_channels",
                     .rows = "SELECT id FROM sales WHERE sale_channel_id = {row}.id",
                     .columns = "id, name" },
    db::KeptSource { .table = "lots",
                     .rows = "SELECT sale_id FROM sale_items WHERE lot_id = {row}.id",
                     .columns = "id, number, food_id" },
    db::KeptSource { .table = "foods",
                     .rows = "SELECT si.sale_id FROM sale_items si JOIN lots l ON l.id = si.lot_id "
                             "WHERE l.food_id = {row}.id",
                     .columns = "id, name" },
    db::KeptSource { .table = "units_of_measure",
                     .rows = "SELECT sale_id FROM sale_items WHERE unit_of_measure_id = {row}.id",
                     .columns = "id, symbol" },
};

} // namespace

db::ListDescription const sale_list {
    .record = "s.id",
    .from = "FROM sales s CROSS JOIN companies c ON c.id = s.customer_id "
            "LEFT JOIN sale_channels sc ON sc.id = s.sale_channel_id",
    .columns = kSaleListColumns,
    .filters = "1",
    .order = "ORDER BY s.sale_date DESC, s.id DESC",
    .next_parameter = 2,
    .index = { .name = "list_search_sales",
               .id = "s.id",
               .sources = kSaleSources,
               .first_day = "s.sale_date",
               .latest_first = true },
};

namespace {

// One window of the list (the statement of its sales' ids), each sale with
// its items.
std::string sale_window_sql(std::string const& sales)
{
    return "WITH window_sales AS (" + sales + ") " + kSaleColumns + "FROM window_sales w JOIN sales s ON s.id = w.id "
        + kSaleJoins + kSaleOrder;
}

SaleSummaryItem map_summary_item(db::Row const& row)
{
    return SaleSummaryItem {
        .id = row.integer("item_id"),
        .lot_id = db::integer_or_zero(row, "lot_id"),
        .lot_number = db::text_or_empty(row, "lot_number"),
        .food_name = db::text_or_empty(row, "food_name"),
        .gtin = db::text_or_empty(row, "gtin"),
        .quantity = row.optional_real("quantity").value_or(0.0),
        .unit_of_measure_id = row.optional_integer("unit_of_measure_id"),
        .um_symbol = row.optional_text("um_symbol"),
    };
}

SaleSummary map_summary(db::Row const& row)
{
    return SaleSummary {
        .id = row.integer("id"),
        .customer_id = db::integer_or_zero(row, "customer_id"),
        .customer_name = db::text_or_empty(row, "customer_name"),
        .document_number = row.optional_text("document_number"),
        .sale_date = db::text_or_empty(row, "sale_date"),
        .sale_channel_name = row.optional_text("sale_channel_name"),
        .items = {},
    };
}

Result<std::int64_t> count(db::Connection& connection, std::string const& sql, std::int64_t lot_id)
{
    return db::query_one<std::int64_t>(connection, sql, db::read<std::int64_t>, lot_id);
}

} // namespace

Result<std::int64_t> create_sale(db::WriteTransaction& transaction, NewSaleDto const& sale)
{
    TRY(transaction.execute("INSERT INTO sales (customer_id, document_number, sale_date, notes, pos_receipt_number, "
                            "service_point, sale_channel_id) VALUES (?, ?, ?, ?, ?, ?, ?)",
                            sale.customer_id, sale.document_number, sale.sale_date, sale.notes, sale.pos_receipt_number,
                            sale.service_point, sale.sale_channel_id));
    return transaction.last_insert_id();
}

Result<void> create_sale_item(db::WriteTransaction& transaction, std::int64_t sale_id, std::int64_t lot_id,
                              double quantity, std::optional<std::int64_t> unit_of_measure_id)
{
    TRY(transaction.execute("INSERT INTO sale_items (sale_id, lot_id, quantity, unit_of_measure_id) "
                            "VALUES (?, ?, ?, ?)",
                            sale_id, lot_id, quantity, unit_of_measure_id));
    return {};
}

Result<int> update_sale(db::WriteTransaction& transaction, std::int64_t sale_id, NewSaleDto const& sale)
{
    return transaction.execute(
        "UPDATE sales SET customer_id = ?, document_number = ?, sale_date = ?, notes = ?, pos_receipt_number = ?, "
        "service_point = ?, sale_channel_id = ? WHERE id = ?",
        sale.customer_id, sale.document_number, sale.sale_date, sale.notes, sale.pos_receipt_number, sale.service_point,
        sale.sale_channel_id, sale_id);
}

Result<int> delete_sale(db::WriteTransaction& transaction, std::int64_t sale_id)
{
    return transaction.execute("DELETE FROM sales WHERE id = ?", sale_id);
}

Result<void> delete_sale_items(db::WriteTransaction& transaction, std::int64_t sale_id)
{
    TRY(transaction.execute("DELETE FROM sale_items WHERE sale_id = ?", sale_id));
    return {};
}

Result<std::int64_t> count_sale_items_of_lot(db::Connection& connection, std::int64_t lot_id)
{
    return count(connection, "SELECT COUNT(*) AS counted FROM sale_items WHERE lot_id = ?", lot_id);
}

Result<std::int64_t> count_sale_movements_of_lot(db::Connection& connection, std::int64_t lot_id)
{
    return count(connection,
                 "SELECT COUNT(*) AS counted FROM inventory_movements WHERE lot_id = ? AND movement_type = 'sale'",
                 lot_id);
}

namespace {

// Folds the rows of one statement (a sale's rows together, its items by id)
// into `sales`, with their items.
std::function<void(db::Row const&)> folding_into(std::vector<SaleSummary>& sales)
{
    return [&sales](db::Row const& row) {
        if (sales.empty() || sales.back().id != row.integer("id"))
            sales.push_back(map_summary(row));
        if (row.optional_integer("item_food_id"))
            sales.back().items.push_back(map_summary_item(row));
    };
}

} // namespace

Result<std::vector<SaleSummary>> get_sales_with_items(db::Connection& connection)
{
    std::vector<SaleSummary> sales;
    TRY(connection.for_each_row(kSalesWithItemsSql, folding_into(sales)));
    return sales;
}

Result<SaleWindow> get_sale_window(db::Connection& connection, ListWindow const& window)
{
    static db::IndexedStatements const statements(sale_list, sale_window_sql);
    auto read = TRY(db::read_window<std::vector<SaleSummary>>(
        connection, sale_list, statements, { .window = window },
        [&](std::string const& sql, auto const&... parameters) -> Result<std::vector<SaleSummary>> {
            std::vector<SaleSummary> sales;
            TRY(connection.for_each_row(sql, folding_into(sales), parameters...));
            return sales;
        },
        db::rows_listed));
    return SaleWindow { read.count, std::move(read.rows) };
}

Result<std::optional<SaleDetail>> find_sale_header(db::Connection& connection, std::int64_t sale_id)
{
    return connection.query_optional<SaleDetail>(
        std::string("SELECT s.id, s.customer_id, c.legal_name AS customer_name, s.document_number, s.sale_date, "
                    "s.sale_channel_id, sc.name AS sale_channel_name ")
            + kSaleHeaderFrom + "WHERE s.id = ?",
        db::read<SaleDetail>, sale_id);
}

Result<std::vector<SaleDetailItem>> get_sale_detail_items(db::Connection& connection, std::int64_t sale_id)
{
    return connection.query<SaleDetailItem>(
        std::string("SELECT si.id, l.food_id, si.lot_id, l.number AS lot_number, f.name AS food_name, f.gtin, "
                    "si.quantity, si.unit_of_measure_id, COALESCE(um.symbol, '') AS um_symbol ")
            + kSaleItemFrom + "WHERE si.sale_id = ? ORDER BY si.id",
        db::read<SaleDetailItem>, sale_id);
}

Result<std::vector<SaleableFood>> get_saleable_foods(db::Connection& connection)
{
    return connection.query<SaleableFood>(
        std::string("SELECT f.id AS food_id, f.gtin, f.name, f.default_unit_of_measure_id, um.symbol AS um_symbol "
                    "FROM foods f "
                    "LEFT JOIN units_of_measure um ON um.id = f.default_unit_of_measure_id "
                    // One pass over the lots in table order: a lookup by food
                    // would read every lot of every bought food, one page each.
                    "WHERE f.id IN (SELECT l.food_id FROM lots l WHERE ")
            + kSaleableLotFilter + ") ORDER BY f.name",
        db::read<SaleableFood>, today());
}

namespace {

// The saleable lots of the food bound first, with the program's date second.
// The per-lot totals give the same balance as the lot's movements (the item
// check reads it the same way) from a handful of rows per lot.
std::string saleable_lots_of_food(std::string_view more_filter, std::string_view order)
{
    return "SELECT l.id AS lot_id, l.number AS lot_number, l.expiration_date, "
           "CAST(SUM("
        + inventory_repository::signed_quantity_sql("t.movement_type", "t.quantity")
        + ") AS REAL) AS quantity_available, "
          "l.unit_of_measure_id, um.symbol AS um_symbol "
          "FROM lots l "
          "JOIN lot_movement_totals t ON t.lot_id = l.id "
          "LEFT JOIN units_of_measure um ON um.id = l.unit_of_measure_id "
          "WHERE l.food_id = ? AND "
        + kSaleableLotFilter + std::string(more_filter)
        + "GROUP BY l.id, l.number, l.expiration_date, l.unit_of_measure_id, um.symbol "
          "HAVING quantity_available > 0 "
          "ORDER BY "
        + std::string(order);
}

} // namespace

Result<std::vector<SaleableLot>> get_saleable_lots(db::Connection& connection, std::int64_t food_id)
{
    static std::string const sql = saleable_lots_of_food("", "l.expiration_date ASC, l.number ASC");
    return connection.query<SaleableLot>(sql, db::read<SaleableLot>, food_id, today());
}

Result<std::vector<SaleableLot>> find_saleable_lots(db::Connection& connection, std::int64_t food_id,
                                                    ListWindow const& window)
{
    // A lot that is blocked, recalled or quarantined is still offered, since
    // the sale is the one to refuse it, but after every lot that may be sold.
    static std::string const sql = saleable_lots_of_food(
        "AND (? IS NULL OR l.number LIKE ? ESCAPE '\\') ",
        "(SELECT code FROM lot_status WHERE id = l.status_id) IS NOT 'active', l.expiration_date ASC, l.number ASC "
        "LIMIT ? OFFSET ?");
    auto const pattern = window.search_pattern();
    return connection.query<SaleableLot>(sql, db::read<SaleableLot>, food_id, today(), pattern, pattern, window.limit,
                                         window.offset);
}

Result<std::vector<SaleChannel>> get_sale_channels(db::Connection& connection)
{
    return connection.query<SaleChannel>(
        "SELECT id, code, name, description, active, sort_order FROM sale_channels ORDER BY name",
        db::read<SaleChannel>);
}

namespace {

// The sales (?3 of them) that follow the one the key names (?1 its date, ?2
// its id) in the whole list's order, with their items, as
// get_sales_with_items lists them; the first window has no key (?1 and ?2
// are bound but unused).
std::string sales_after_sql(bool keyed)
{
    return std::string("WITH window_sales AS (SELECT s.id FROM sales s JOIN companies c ON c.id = s.customer_id ")
        + (keyed ? "WHERE s.sale_date <= ?1 AND (s.sale_date < ?1 OR s.id < ?2) " : "")
        + "ORDER BY s.sale_date DESC, s.id DESC LIMIT ?3) " + kSaleColumns
        + "FROM window_sales w JOIN sales s ON s.id = w.id " + kSaleJoins + kSaleOrder;
}

} // namespace

Result<std::vector<SaleSummary>> get_sales_after(db::Connection& connection, std::optional<SaleListKey> const& after,
                                                 std::int64_t sales)
{
    static std::string const first = sales_after_sql(false);
    static std::string const following = sales_after_sql(true);
    auto const sale_date = after ? std::optional(after->sale_date) : std::nullopt;
    auto const id = after ? std::optional(after->id) : std::nullopt;
    std::vector<SaleSummary> rows;
    TRY(connection.for_each_row(after ? following : first, folding_into(rows), sale_date, id, sales));
    return rows;
}

} // namespace quorbel::sale_repository
