// Times the sale list, the saleable lots of a food and the recording of a
// 10-item sale on a copy of a large database, each beside the plain SQL that
// gives the same answer, and prints the median and 95th percentile of each.
// The food is the one with the most saleable lots (the longest list the
// sale form shows), and the sold lots are those holding the most saleable
// stock, so that a file where the busiest products are sold out still has
// lots to sell. Run by hand on a copy (it records and deletes
// sales):
//   quorbel_sale_bench <database>

#include "bench_support.hpp"
#include "list_statements.hpp"
#include "services/list_search_service.hpp"
#include "services/sale_service.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using namespace quorbel;
using namespace quorbel::bench;

constexpr int kRuns = 31;
constexpr std::int64_t kUser = 1;

// The saleable lots summed over every movement of each lot.
constexpr char const* kSaleableLotsStatement
    = "SELECT l.id, l.number, l.expiration_date, CAST(SUM(CASE WHEN im.movement_type IN ('incoming', "
      "'production_output', 'return', 'adjustment') THEN im.quantity WHEN im.movement_type IN ('sale', "
      "'production_input', 'waste') THEN -im.quantity ELSE 0 END) AS REAL) AS quantity_available, "
      "l.unit_of_measure_id, um.symbol FROM lots l JOIN inventory_movements im ON im.lot_id = l.id "
      "LEFT JOIN units_of_measure um ON um.id = l.unit_of_measure_id WHERE l.food_id = ? "
      "AND l.lot_type = 'internal' AND l.number LIKE 'L%' AND l.expiration_date IS NOT NULL "
      "AND l.expiration_date >= date('now', 'localtime') "
      "GROUP BY l.id, l.number, l.expiration_date, l.unit_of_measure_id, um.symbol "
      "HAVING quantity_available > 0 ORDER BY l.expiration_date ASC, l.number ASC";

void report(char const* what, Timing ours, Timing statement)
{
    fmt::print("{:<36} median {:>9.2f} ms  p95 {:>9.2f} ms   statement median {:>9.2f} ms  p95 {:>9.2f} ms   "
               "ratio {:.2f}\n",
               what, ours.median, ours.p95, statement.median, statement.p95, ours.median / statement.median);
}

// Runs the program's call and the statement in turn, so that both see the
// same load and cache, `after` (untimed) after each; one warm-up of each.
void compare(
    char const* what, std::function<void()> const& ours, std::function<void()> const& statement,
    std::function<void()> const& after = [] {})
{
    std::vector<double> our_times;
    std::vector<double> statement_times;
    for (int run = 0; run <= kRuns; ++run) {
        auto const mine = elapsed_ms(ours);
        after();
        auto const theirs = elapsed_ms(statement);
        after();
        if (run > 0) {
            our_times.push_back(mine);
            statement_times.push_back(theirs);
        }
    }
    report(what, spread(our_times), spread(statement_times));
}

// Steps through every row without reading a value: the least any caller
// pays for the answer.
template <class... Args>
std::size_t statement_rows(db::Pool& pool, char const* sql, Args const&... args)
{
    auto connection = must(pool.acquire(), "acquire");
    std::size_t rows = 0;
    must(connection->for_each_row(
             sql, [&](db::Row const&) { ++rows; }, args...),
         sql);
    return rows;
}

std::vector<std::int64_t> integers(db::Pool& pool, char const* sql)
{
    auto connection = must(pool.acquire(), "acquire");
    return must(connection->query<std::int64_t>(sql, [](db::Row const& row) { return row.integer("value"); }), sql);
}

double total_stock(std::vector<SaleableLot> const& lots)
{
    double total = 0;
    for (auto const& lot : lots)
        total += lot.quantity_available;
    return total;
}

struct SaleableStock {
    // The food with the most saleable lots, then the most stock.
    std::int64_t busiest_food {};
    // Every saleable lot of every food that a sale accepts (the list also
    // shows blocked lots), most stock first.
    std::vector<SaleableLot> lots;
};

// What the sale form offers, read through the service itself so that stock
// means the availability a sale is checked against.
SaleableStock saleable_stock(db::Pool& pool)
{
    SaleableStock stock;
    std::pair<std::size_t, double> busiest { 0, -1.0 };
    for (auto const& food : must(sale_service::get_saleable_foods(pool), "get_saleable_foods")) {
        auto lots = must(sale_service::get_saleable_lots(pool, food.food_id), "get_saleable_lots");
        if (std::pair const size { lots.size(), total_stock(lots) }; size > busiest) {
            busiest = size;
            stock.busiest_food = food.food_id;
        }
        stock.lots.insert(stock.lots.end(), lots.begin(), lots.end());
    }
    auto const inactive = integers(pool,
                                   "SELECT l.id AS value FROM lots l JOIN lot_status ls ON ls.id = l.status_id "
                                   "WHERE ls.code <> 'active'");
    std::erase_if(stock.lots,
                  [&](SaleableLot const& lot) { return std::ranges::find(inactive, lot.lot_id) != inactive.end(); });
    std::ranges::sort(stock.lots, std::ranges::greater {}, &SaleableLot::quantity_available);
    return stock;
}

// The writes of one sale by hand: the lots and their balances read in one
// statement, then the header, items, movements and audit row.
Result<void> record_by_hand(db::Pool& pool, NewSaleDto const& sale)
{
    return db::with_write_transaction(pool, [&](db::WriteTransaction& connection) -> Result<void> {
        std::string ids;
        for (auto const& item : sale.items)
            ids += (ids.empty() ? "" : ",") + std::to_string(item.lot_id);
        TRY(static_cast<db::Connection&>(connection)
                .query<int>(
                    "SELECT l.id, l.status_id, l.lot_type, l.number, l.expiration_date, "
                    "(SELECT SUM(CASE WHEN t.movement_type IN ('incoming', 'production_output') "
                    "THEN t.quantity ELSE -t.quantity END) FROM lot_movement_totals t "
                    "WHERE t.lot_id = l.id) FROM lots l WHERE l.id IN (SELECT value FROM json_each(?))",
                    [](db::Row const&) { return 0; }, "[" + ids + "]"));
        TRY(connection.execute("INSERT INTO sales (customer_id, sale_date) VALUES (?, ?)", sale.customer_id,
                               sale.sale_date));
        auto const sale_id = connection.last_insert_id();
        for (auto const& item : sale.items) {
            TRY(connection.execute("INSERT INTO sale_items (sale_id, lot_id, quantity) VALUES (?, ?, ?)", sale_id,
                                   item.lot_id, item.quantity));
            TRY(connection.execute("INSERT INTO inventory_movements (lot_id, movement_type, quantity, movement_date, "
                                   "origin_id, origin_kind, created_by, updated_at, updated_by) VALUES "
                                   "(?, 'sale', ?, '2026-01-01 00:00:00', ?, 'sale', 1, '2026-01-01 00:00:00', 1)",
                                   item.lot_id, item.quantity, sale_id));
        }
        TRY(connection.execute("INSERT INTO audit_logs (table_name, record_id, operation, user_id) "
                               "VALUES ('sales', ?, 'INSERT', 1)",
                               sale_id));
        return {};
    });
}

void delete_newest_sale(db::Pool& pool)
{
    auto const newest = integers(pool, "SELECT MAX(id) AS value FROM sales").front();
    must(sale_service::delete_sale(pool, newest, kUser), "delete_sale");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        fmt::print(stderr, "usage: {} <database>\n", argv[0]);
        return 2;
    }
    auto const pool = open_pool(argv[1]);
    auto& database = *pool;
    // The lists' kept search texts, made (where the file lacks them) as the
    // program makes them at its start, so that each write keeps them.
    fmt::print("kept search texts ready in {:.0f} ms\n", elapsed_ms([&] {
                   must(list_search_service::keep_search_indexes(database, db::KeptWhen::missing),
                        "keep_search_indexes");
               }));

    auto const sales = must(sale_service::get_sales(database), "get_sales");
    fmt::print("{} sales listed\n", sales.size());
    compare(
        "get_sales (every sale with items)", [&] { (void)sale_service::get_sales(database); },
        [&] { (void)statement_rows(database, bench::kSalesStatement); });

    auto const stock = saleable_stock(database);
    if (stock.lots.empty()) {
        fmt::print(stderr, "no lot with saleable stock: nothing to time\n");
        return 1;
    }
    auto const food = stock.busiest_food;
    auto const lots = must(sale_service::get_saleable_lots(database, food), "get_saleable_lots");
    fmt::print("food {} (most saleable lots, stock {}): {} saleable lots; {} saleable lots in all\n", food,
               total_stock(lots), lots.size(), stock.lots.size());
    compare(
        "get_saleable_lots (most lots)", [&] { (void)sale_service::get_saleable_lots(database, food); },
        [&] { (void)statement_rows(database, kSaleableLotsStatement, food); });
    compare(
        "get_saleable_foods", [&] { (void)sale_service::get_saleable_foods(database); },
        [&] {
            (void)statement_rows(database,
                                 "SELECT DISTINCT f.id, f.gtin, f.name FROM foods f JOIN lots l "
                                 "ON l.food_id = f.id WHERE l.lot_type = 'internal' AND l.number "
                                 "LIKE 'L%' AND l.expiration_date >= date('now', 'localtime') "
                                 "ORDER BY f.name");
        });

    // The ten lots with the most stock, taken again in turn when fewer exist.
    NewSaleDto sale;
    sale.customer_id = integers(database, "SELECT MIN(customer_id) AS value FROM sales").front();
    sale.sale_date = "2026-06-01";
    for (std::size_t index = 0; index < 10; ++index)
        sale.items.push_back({ .lot_id = stock.lots[index % stock.lots.size()].lot_id,
                               .quantity = 0.001,
                               .unit_of_measure_id = std::nullopt });
    compare(
        "create_sale (10 items)", [&] { must(sale_service::create_sale(database, sale, kUser), "create_sale"); },
        [&] { must(record_by_hand(database, sale), "record_by_hand"); }, [&] { delete_newest_sale(database); });
    return 0;
}
