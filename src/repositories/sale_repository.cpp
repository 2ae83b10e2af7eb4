#include "repositories/sale_repository.hpp"

#include "db/search_functions.hpp"

#include "db/row_reading.hpp"
#include "db/window_count.hpp"
#include "ground/local_time.hpp"
#include "repositories/food_repository.hpp"
#include "repositories/inventory_repository.hpp"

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

// The share of matches in a sample of the latest sales
// (db::counted_rows_sample_by_id) from which a search that no item can match
// counts by testing every sale: there a row costs about a microsecond, where
// the candidates' union reads every sale of the customers found (a scan of
// the sales) and grows with the years.
constexpr int kDenseShareWithoutItems = 8;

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

// The listed sales: those whose customer exists. The customer is tested on
// each sale read (`+`): through the index of sales by customer every sale
// would be read, to be sorted, where the list reads its window in date order.
constexpr char const* kListedSales
    = "FROM sales s WHERE +s.customer_id IN (SELECT customer.id FROM companies customer) ";

// Every listed sale, in no order: counted from the index of sales by
// customer alone, where the list's order walks every sale.
constexpr char const* kEveryListedSale
    = "SELECT 1 FROM sales s WHERE s.customer_id IN (SELECT customer.id FROM companies customer)";

// The customers and channels whose name contains the search (?1).
constexpr char const* kCustomersFound
    = "SELECT customer.id FROM companies customer WHERE customer.legal_name LIKE ?1 ESCAPE '\\'";
constexpr char const* kChannelsFound
    = "SELECT channel.id FROM sale_channels channel WHERE channel.name LIKE ?1 ESCAPE '\\'";

// Whether the search (?1) may span the parts of an item as the row writes
// it ("CS1 - Caffè [7,65kg]"): it holds a bracket or a side of the dash
// between lot and food.
constexpr char const* kSpansItemParts = "(?1 GLOB '*[][]*' OR ?1 GLOB '* -*' OR ?1 GLOB '*- *' OR ?1 = '%-%')";

// Whether any item could match the search (?1): some food's name or lot
// number contains it (lot numbers through their text search index when the
// search has trigrams, `indexed`), a quantity shown with a unit may, or it
// may span an item's parts. One read per statement, so that a walk over the
// sales skips every item when none can.
std::string items_may_match(bool indexed)
{
    return "(SELECT EXISTS (" + food_repository::foods_found_sql(indexed, food_repository::FoodTexts::kName)
        + ") "
          "OR EXISTS ("
        + db::rows_with_text(indexed, "lot_number_search", "lots", "number") + ") OR " + db::shown_quantity_possible("")
        + " OR " + kSpansItemParts + ")";
}

// An item as the row writes it: lot, food and quantity with its unit.
constexpr char const* kShownItem
    = "l.number || ' - ' || f.name || ' [' || shown_number(si.quantity) "
      "|| ifnull((SELECT um.symbol FROM units_of_measure um WHERE um.id = si.unit_of_measure_id), '') || ']'";

// A sale matches the search (?1) when its shown texts contain it: customer,
// document, channel, date as shown, and each item as the row writes it
// (`kShownItem`), or the dash of a sale without items. Tested on every row a
// window or a count walks, so the likeliest and cheapest tests come first:
// the customers and channels are looked up once, as a set, a date is tested
// only for a search a date may hold, and the items only when some item may
// match (`items_may_match`).
std::string sale_search(bool indexed)
{
    return std::string("(s.customer_id IN (") + kCustomersFound
        + ") OR s.document_number LIKE ?1 ESCAPE '\\' OR s.sale_channel_id IN (" + kChannelsFound
        + ") "
          "OR "
        + db::shown_date_test("s.sale_date") + " OR (" + items_may_match(indexed)
        + " AND EXISTS (SELECT 1 FROM sale_items si JOIN lots l ON l.id = si.lot_id "
          "JOIN foods f ON f.id = l.food_id WHERE si.sale_id = s.id AND "
        + kShownItem
        + " LIKE ?1 ESCAPE '\\')) "
          "OR ('—' LIKE ?1 ESCAPE '\\' AND NOT EXISTS (SELECT 1 FROM sale_items e WHERE e.sale_id = s.id))) ";
}

// The sales of each customer found by the search (?1), latest first through
// its index of sales by customer and date, as far as the `bound` latest
// (with those of the same date as the last): a window of the matches needs
// no more of any one customer, so it costs what its rows cost, however many
// sales the customers have.
std::string latest_sales_of_customers_found(std::string_view bound)
{
    return "SELECT c.id, c.sale_date FROM companies customer CROSS JOIN sales c ON c.customer_id = customer.id "
           "AND c.sale_date >= COALESCE((SELECT nth.sale_date FROM sales nth WHERE nth.customer_id = customer.id "
           "ORDER BY nth.sale_date DESC, nth.id DESC LIMIT 1 OFFSET "
        + std::string(bound) + " - 1), '') WHERE customer.legal_name LIKE ?1 ESCAPE '\\'";
}

// Every sale the search may match that is not found by its customer, found
// from the few rows whose own text contains it instead of by testing each
// sale's items (one spanning an item's parts, or the dash of a sale without
// items, by reading them all): the search itself then picks among these.
// Document and lot
// numbers come from their text search index when the search has one
// (`indexed`); a scan the search cannot match (of dates, channels,
// quantities) is skipped whole.
std::string candidates_beside_customers(bool indexed)
{
    return db::rows_with_text(indexed, "sale_number_search", "sales", "document_number") + " UNION "
        + db::rows_with_shown_date("SELECT c.id FROM sales c", "c.sale_date") + " UNION SELECT c.id FROM "
        + db::gated(std::string("EXISTS (") + kChannelsFound + ")", "sales c") + " WHERE c.sale_channel_id IN ("
        + kChannelsFound
        + ") "
          "UNION SELECT si.sale_id FROM sale_items si WHERE si.lot_id IN ("
        + db::rows_with_text(indexed, "lot_number_search", "lots", "number")
        + " UNION ALL SELECT fl.id FROM lots fl WHERE fl.food_id IN ("
        + food_repository::foods_found_sql(indexed, food_repository::FoodTexts::kName)
        + ")) "
          "UNION SELECT q.sale_id FROM "
        + db::gated(db::shown_quantity_possible(""), "sale_items q") + " WHERE "
        + db::shown_quantity_test("q.quantity", "q.unit_of_measure_id", "") + " UNION SELECT si.sale_id FROM "
        + db::gated(kSpansItemParts, "sale_items si")
        + " JOIN lots l ON l.id = si.lot_id JOIN foods f ON f.id = l.food_id WHERE " + kShownItem
        + " LIKE ?1 ESCAPE '\\' UNION SELECT e.id FROM " + db::gated("'—' LIKE ?1 ESCAPE '\\'", "sales e")
        + " WHERE NOT EXISTS (SELECT 1 FROM sale_items n WHERE n.sale_id = e.id)";
}

// The listed sales that match the search (?1; none matches all).
std::string matching_sales(bool indexed)
{
    return std::string(kListedSales) + "AND (?1 IS NULL OR " + sale_search(indexed) + ") ";
}

// Every sale of a customer the search (?1) finds, read from their index
// without a test: each matches.
constexpr char const* kSalesOfCustomersFound
    = "SELECT 1 FROM companies customer CROSS JOIN sales s ON s.customer_id = customer.id "
      "WHERE customer.legal_name LIKE ?1 ESCAPE '\\'";

// The sales the search (?1) matches that are not found by their customer:
// its other candidates, each tested.
std::string matching_candidates_beside_customers(bool indexed)
{
    return std::string(kListedSales) + "AND s.id IN (" + candidates_beside_customers(indexed) + ") AND "
        + sale_search(indexed);
}

// One row for each sale the search (?1) matches: every sale of a customer
// found, then the other candidates that match.
std::string searched_matches(bool indexed)
{
    return std::string(kSalesOfCustomersFound) + " UNION ALL SELECT 1 " + matching_candidates_beside_customers(indexed)
        + " AND s.customer_id NOT IN (" + kCustomersFound + ")";
}

// The sales of a window (?2 rows from ?3) of those `matching` picks, with their items.
std::string sale_window_sql(std::string const& matching)
{
    return "WITH window_sales AS (SELECT s.id " + matching + "ORDER BY s.sale_date DESC, s.id DESC LIMIT ?2 OFFSET ?3) "
        + kSaleColumns + "FROM window_sales w JOIN sales s ON s.id = w.id " + kSaleJoins + kSaleOrder;
}

// The same for a search found through its candidates, whose other
// candidates are read once, for the window and for its count: of each
// customer found only as many latest sales as the window reaches, beside
// those other candidates; each row carries how many sales match (every
// sale of the customers found, counted from their index, and the other
// candidates of no customer found).
std::string searched_window_sql(bool indexed)
{
    return "WITH others AS MATERIALIZED (SELECT s.id, s.sale_date, s.customer_id "
        + matching_candidates_beside_customers(indexed) + "), window_sales AS (SELECT id FROM ("
        + latest_sales_of_customers_found("?2 + ?3")
        + " UNION SELECT id, sale_date FROM others) ORDER BY sale_date DESC, id DESC LIMIT ?2 OFFSET ?3) "
        + kSaleColumns + ", (SELECT COUNT(*) FROM (" + kSalesOfCustomersFound
        + ")) + (SELECT COUNT(*) FROM others WHERE customer_id NOT IN (" + kCustomersFound + ")) AS "
        + db::kMatchingRowsColumn + " FROM window_sales w JOIN sales s ON s.id = w.id " + kSaleJoins + kSaleOrder;
}

constexpr char const* kLatestSales = "SELECT id FROM sales ORDER BY sale_date DESC, id DESC";

// A window's statements, by whether the search has index trigrams.
struct SaleWindowStatements {
    std::string window;
    // A search matches few sales, found through its candidates: the window
    // reads as many of each customer's sales as it reaches and carries its
    // count; a window of no row counts its matches alone.
    std::string searched_window;
    std::string searched_matches;
    // The matches, and those after the sale ?2 names by its date and ?3 by
    // its id, to be counted in no order.
    std::string matches;
    std::string matches_after;
    // A search that matches many of the latest sales finds its window by
    // testing them latest first, as a list without search does; when it
    // matches them densely, it is counted that way too, as its candidates
    // would be most sales. Fewer are found and counted through their
    // candidates. Judged on the latest sales and on a sample of the latest
    // sales by id, where a search that no item can match is dense at a lower
    // share: each row's test then costs a few lookups, as the candidates'
    // union costs per candidate.
    std::string found_among_latest;
    std::string dense_among_latest;
    std::string dense_without_items;
    std::string items_may_match;
};

SaleWindowStatements sale_window_statements(bool indexed)
{
    auto const matching = matching_sales(indexed);
    auto const sample = db::counted_rows_sample_by_id("sales");
    return {
        .window = sale_window_sql(matching),
        .searched_window = searched_window_sql(indexed),
        .searched_matches = searched_matches(indexed),
        .matches = "SELECT 1 " + matching,
        .matches_after = "SELECT 1 " + matching + "AND s.sale_date <= ?2 AND (s.sale_date < ?2 OR s.id < ?3)",
        .found_among_latest = db::found_among_latest_sql(matching, "s.id", kLatestSales),
        .dense_among_latest = db::matching_share_sql(matching, "s.id", sample, db::kDenseShare),
        .dense_without_items = db::matching_share_sql(matching, "s.id", sample, kDenseShareWithoutItems),
        .items_may_match = "SELECT " + items_may_match(indexed),
    };
}

SaleWindowStatements const& statements_for(bool indexed)
{
    static SaleWindowStatements const made[2] = { sale_window_statements(false), sale_window_statements(true) };
    return made[indexed];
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
    auto const pattern = window.search_pattern();
    auto const& sql = statements_for(pattern && db::search_trigrams_of(window.search).has_value());
    std::vector<SaleSummary> rows;
    if (pattern
        && !db::fills_soon_in_order(TRY(db::count_rows(connection, sql.found_among_latest, pattern)), window,
                                    TRY(db::rows_about(connection, "sales")))) {
        auto const count_empty = [&](std::size_t none) {
            return db::count_window(connection, sql.searched_matches, window, none, pattern);
        };
        auto const count = TRY(db::for_each_counted_row(connection, sql.searched_window, folding_into(rows),
                                                        count_empty, pattern, window.limit, window.offset));
        return SaleWindow { count, std::move(rows) };
    }
    TRY(connection.for_each_row(sql.window, folding_into(rows), pattern, window.limit, window.offset));
    if (!pattern)
        return SaleWindow { TRY(db::count_window(connection, kEveryListedSale, window, rows.size())), std::move(rows) };
    auto const dense = TRY(db::count_rows(connection, sql.dense_among_latest, pattern)) != 0
        || (TRY(db::count_rows(connection, sql.items_may_match, pattern)) == 0
            && TRY(db::count_rows(connection, sql.dense_without_items, pattern)) != 0);
    if (!dense) {
        auto const count = TRY(db::count_window(connection, sql.searched_matches, window, rows.size(), pattern));
        return SaleWindow { count, std::move(rows) };
    }
    auto const last = rows.empty() ? SaleSummary {} : rows.back();
    auto const count = TRY(db::count_window_past(connection, sql.matches_after, sql.matches, std::tuple { pattern },
                                                 window, rows.size(), pattern, last.sale_date, last.id));
    return SaleWindow { count, std::move(rows) };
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
