// Times the sale list, the saleable lots of a food and the recording of a
// 10-item sale on a copy of a large database, each beside the plain SQL that
// gives the same answer. Run by hand on a copy (it records and deletes
// sales):
//   quorbel_sale_bench <database>

#include "db/pool.hpp"
#include "services/sale_service.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <type_traits>
#include <vector>

namespace {

using namespace quorbel;

constexpr int kRuns = 31;
constexpr std::int64_t kUser = 1;

// Every sale with its items in one statement, in the list's order.
constexpr char const* kSalesStatement
    = "SELECT s.id, s.customer_id, c.legal_name, s.document_number, s.sale_date, sc.name, si.id, si.lot_id, "
      "l.number, f.name, f.gtin, si.quantity, si.unit_of_measure_id, um.symbol FROM sales s "
      "JOIN companies c ON c.id = s.customer_id LEFT JOIN sale_channels sc ON sc.id = s.sale_channel_id "
      "LEFT JOIN sale_items si ON si.sale_id = s.id LEFT JOIN lots l ON l.id = si.lot_id "
      "LEFT JOIN foods f ON f.id = l.food_id LEFT JOIN units_of_measure um ON um.id = si.unit_of_measure_id "
      "ORDER BY s.sale_date DESC, s.id DESC, si.id";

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

double median_ms(std::function<void()> const& work, std::function<void()> const& after = [] { })
{
    std::vector<double> times;
    work();
    after();
    for (int run = 0; run < kRuns; ++run) {
        auto const start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        after();
    }
    std::ranges::sort(times);
    return times[times.size() / 2];
}

template <class T>
T must(Result<T> result, char const* what)
{
    if (!result) {
        fmt::print(stderr, "{} failed: {}\n", what, result.error().debug());
        std::exit(1);
    }
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

template <class... Args>
std::size_t statement_rows(db::Pool& pool, char const* sql, Args const&... args)
{
    auto connection = must(pool.acquire(), "acquire");
    return must(connection->query<int>(sql, [](db::Row const&) { return 0; }, args...), sql).size();
}

std::vector<std::int64_t> integers(db::Pool& pool, char const* sql)
{
    auto connection = must(pool.acquire(), "acquire");
    return must(connection->query<std::int64_t>(sql, [](db::Row const& row) { return row.integer("value"); }), sql);
}

void report(char const* what, double ours, double statement)
{
    fmt::print("{:<36} {:>9.2f} ms   statement {:>9.2f} ms   ratio {:.2f}\n", what, ours, statement, ours / statement);
}

// The writes of one sale by hand: the lots and their balances read in one
// statement, then the header, items, movements and audit row.
Result<void> record_by_hand(db::Pool& pool, NewSaleDto const& sale)
{
    return db::with_write_transaction(pool, [&](db::Connection& connection) -> Result<void> {
        std::string ids;
        for (auto const& item : sale.items)
            ids += (ids.empty() ? "" : ",") + std::to_string(item.lot_id);
        TRY(connection.query<int>("SELECT l.id, l.status_id, l.lot_type, l.number, l.expiration_date, "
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
    auto pool = db::Pool::create(argv[1]);
    if (!pool) {
        fmt::print(stderr, "cannot open {}: {}\n", argv[1], pool.error().description);
        return 1;
    }
    auto& database = **pool;

    auto const sales = must(sale_service::get_sales(database), "get_sales");
    fmt::print("{} sales listed\n", sales.size());
    report("get_sales (every sale with items)", median_ms([&] { (void)sale_service::get_sales(database); }),
           median_ms([&] { (void)statement_rows(database, kSalesStatement); }));

    auto const food = integers(database, "SELECT food_id AS value FROM lots WHERE lot_type = 'internal' "
                                         "AND number LIKE 'L%' GROUP BY food_id ORDER BY COUNT(*) DESC LIMIT 1")
                          .front();
    auto const lots = must(sale_service::get_saleable_lots(database, food), "get_saleable_lots");
    fmt::print("food {}: {} saleable lots\n", food, lots.size());
    report("get_saleable_lots (largest food)",
           median_ms([&] { (void)sale_service::get_saleable_lots(database, food); }),
           median_ms([&] { (void)statement_rows(database, kSaleableLotsStatement, food); }));
    report("get_saleable_foods", median_ms([&] { (void)sale_service::get_saleable_foods(database); }),
           median_ms([&] {
               (void)statement_rows(database, "SELECT DISTINCT f.id, f.gtin, f.name FROM foods f JOIN lots l "
                                              "ON l.food_id = f.id WHERE l.lot_type = 'internal' AND l.number "
                                              "LIKE 'L%' AND l.expiration_date >= date('now', 'localtime') "
                                              "ORDER BY f.name");
           }));

    if (lots.size() < 10) {
        fmt::print(stderr, "fewer than 10 saleable lots: no sale recorded\n");
        return 1;
    }
    NewSaleDto sale;
    sale.customer_id = integers(database, "SELECT MIN(customer_id) AS value FROM sales").front();
    sale.sale_date = "2026-06-01";
    for (std::size_t index = 0; index < 10; ++index)
        sale.items.push_back({ .lot_id = lots[index].lot_id, .quantity = 0.001, .unit_of_measure_id = std::nullopt });
    report("create_sale (10 items)",
           median_ms([&] { must(sale_service::create_sale(database, sale, kUser), "create_sale"); },
                     [&] { delete_newest_sale(database); }),
           median_ms([&] { must(record_by_hand(database, sale), "record_by_hand"); },
                     [&] { delete_newest_sale(database); }));
    return 0;
}
