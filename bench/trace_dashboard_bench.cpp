// Times the traces, the pick lists and one home-page load of dashboard
// figures on a copy of a large database, each beside the single SQL
// statement that gives the same answer. Run by hand:
//   quorbel_trace_dashboard_bench <database> [raw lot id]
// Without a lot id it takes the bought lot used in the most productions.

#include "db/pool.hpp"
#include "services/dashboard_service.hpp"
#include "services/traceability_service.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

using namespace quorbel;

constexpr int kRuns = 31;

// The recursive statements the traces are measured against: the lineage,
// each lot's data and (forward) its sales in one go.
constexpr char const* kForwardStatement
    = "WITH RECURSIVE descr(lot_id, depth) AS (SELECT ?, 0 UNION "
      "SELECT pb.output_lot_id, d.depth + 1 FROM descr d "
      "JOIN production_batch_ingredients pbi ON pbi.source_lot_id = d.lot_id "
      "JOIN production_batches pb ON pb.id = pbi.production_batch_id UNION "
      "SELECT lc.parent_lot_id, d.depth + 1 FROM descr d JOIN lot_components lc ON lc.component_lot_id = d.lot_id), "
      "shortest AS (SELECT lot_id, MIN(depth) AS depth FROM descr GROUP BY lot_id) "
      "SELECT s.lot_id, s.depth, l.number, f.name, c.legal_name, l.production_date, l.expiration_date, ls.code, "
      "cu.legal_name AS customer, sa.document_number, sa.sale_date, si.quantity FROM shortest s "
      "JOIN lots l ON l.id = s.lot_id JOIN foods f ON f.id = l.food_id LEFT JOIN companies c ON c.id = l.supplier_id "
      "LEFT JOIN lot_status ls ON ls.id = l.status_id LEFT JOIN sale_items si ON si.lot_id = s.lot_id "
      "LEFT JOIN sales sa ON sa.id = si.sale_id LEFT JOIN companies cu ON cu.id = sa.customer_id "
      "ORDER BY s.depth, s.lot_id, sa.sale_date DESC, sa.id DESC";

constexpr char const* kBackwardStatement
    = "WITH RECURSIVE anc(lot_id, depth) AS (SELECT ?, 0 UNION "
      "SELECT pbi.source_lot_id, d.depth + 1 FROM anc d JOIN production_batches pb ON pb.output_lot_id = d.lot_id "
      "JOIN production_batch_ingredients pbi ON pbi.production_batch_id = pb.id UNION "
      "SELECT lc.component_lot_id, d.depth + 1 FROM anc d JOIN lot_components lc ON lc.parent_lot_id = d.lot_id), "
      "shortest AS (SELECT lot_id, MIN(depth) AS depth FROM anc GROUP BY lot_id) "
      "SELECT s.lot_id, s.depth, l.number, f.name, c.legal_name, l.production_date, l.expiration_date, ls.code "
      "FROM shortest s JOIN lots l ON l.id = s.lot_id JOIN foods f ON f.id = l.food_id "
      "LEFT JOIN companies c ON c.id = l.supplier_id LEFT JOIN lot_status ls ON ls.id = l.status_id "
      "ORDER BY s.depth, s.lot_id";

double median_ms(std::function<void()> const& work)
{
    std::vector<double> times;
    work();
    for (int run = 0; run < kRuns; ++run) {
        auto const start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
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
    return std::move(*result);
}

std::int64_t statement_rows(db::Pool& pool, char const* sql, std::int64_t lot_id)
{
    auto connection = must(pool.acquire(), "acquire");
    return static_cast<std::int64_t>(
        must(connection->query<int>(sql, [](db::Row const&) { return 0; }, lot_id), sql).size());
}

std::int64_t scalar(db::Pool& pool, char const* sql)
{
    auto connection = must(pool.acquire(), "acquire");
    return must(connection->query<std::int64_t>(sql, [](db::Row const& row) { return row.integer("value"); }), sql)
        .front();
}

void report(char const* what, double ours, double statement)
{
    if (statement > 0)
        fmt::print("{:<34} {:>9.2f} ms   statement {:>9.2f} ms   ratio {:.2f}\n", what, ours, statement, ours / statement);
    else
        fmt::print("{:<34} {:>9.2f} ms\n", what, ours);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        fmt::print(stderr, "usage: {} <database> [raw lot id]\n", argv[0]);
        return 2;
    }
    auto pool = db::Pool::create(argv[1]);
    if (!pool) {
        fmt::print(stderr, "cannot open {}: {}\n", argv[1], pool.error().description);
        return 1;
    }
    auto& database = **pool;
    auto const raw_lot = argc > 2 ? std::atoll(argv[2])
                                  : scalar(database, "SELECT pbi.source_lot_id AS value FROM production_batch_ingredients pbi "
                                                     "JOIN lots l ON l.id = pbi.source_lot_id WHERE l.lot_type = 'incoming' "
                                                     "GROUP BY pbi.source_lot_id ORDER BY COUNT(*) DESC LIMIT 1");
    auto const forward = must(traceability_service::trace_forward(database, raw_lot), "trace_forward");
    auto const deepest = forward.back();
    auto const backward = must(traceability_service::trace_backward(database, deepest.lot_id), "trace_backward");
    fmt::print("raw lot {}: {} lots forward over {} levels; lot {} reaches {} lots backward\n", raw_lot,
               forward.size(), deepest.depth, deepest.lot_id, backward.size());

    report("trace_forward", median_ms([&] { (void)traceability_service::trace_forward(database, raw_lot); }),
           median_ms([&] { (void)statement_rows(database, kForwardStatement, raw_lot); }));
    report("trace_backward",
           median_ms([&] { (void)traceability_service::trace_backward(database, deepest.lot_id); }),
           median_ms([&] { (void)statement_rows(database, kBackwardStatement, deepest.lot_id); }));

    auto const kpis = median_ms([&] { (void)dashboard_service::get_dashboard_kpis(database); });
    auto const alerts = median_ms([&] { (void)dashboard_service::get_alerts(database); });
    auto const charts = median_ms([&] { (void)dashboard_service::get_dashboard_charts(database); });
    report("get_dashboard_kpis", kpis, 0);
    report("get_dashboard_alerts", alerts, 0);
    report("get_dashboard_charts", charts, 0);
    report("home-page load (the three)", median_ms([&] {
               (void)dashboard_service::get_dashboard_kpis(database);
               (void)dashboard_service::get_alerts(database);
               (void)dashboard_service::get_dashboard_charts(database);
           }),
           0);
    report("stock totals over every movement", 0,
           median_ms([&] {
               (void)scalar(database, "SELECT COUNT(*) AS value FROM (SELECT lot_id, SUM(CASE WHEN movement_type IN "
                                      "('incoming','production_output') THEN quantity ELSE 0 END) - SUM(CASE WHEN "
                                      "movement_type IN ('sale','waste','production_input','return') THEN quantity "
                                      "ELSE 0 END) AS avail FROM inventory_movements GROUP BY lot_id) WHERE avail > 0");
           }));

    auto const supplier = scalar(database, "SELECT supplier_id AS value FROM lots WHERE lot_type = 'incoming' "
                                           "GROUP BY supplier_id ORDER BY COUNT(*) DESC LIMIT 1");
    report("get_traceable_suppliers",
           median_ms([&] { (void)traceability_service::get_traceable_suppliers(database); }), 0);
    report("get_supplier_lots (largest supplier)",
           median_ms([&] { (void)traceability_service::get_supplier_lots(database, supplier); }), 0);
    report("get_internal_lots", median_ms([&] { (void)traceability_service::get_internal_lots(database); }), 0);
    return 0;
}
