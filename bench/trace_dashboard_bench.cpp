// Times the traces, the pick lists and one home-page load of dashboard
// figures on a copy of a large database (median and 95th percentile), each
// beside the single SQL statement that gives the same answer. Run by hand:
//   quorbel_trace_dashboard_bench <database> [raw lot id]
// Without a lot id it takes the largest lineage: among the bought lots of the
// foods that went into the most batches, the one with the most descendant
// lots (finding it takes a while on years of data).

#include "bench_support.hpp"
#include "services/dashboard_service.hpp"
#include "services/traceability_service.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace quorbel;
using namespace quorbel::bench;

// Timed runs for each measurement. time_ms adds one untimed run, so each piece of work executes 32
// times. With 31 samples a single stall shows in the 95th percentile at most, while the median
// hardly moves.
constexpr int kRuns = 31;

// Walks down from each bought lot of the 15 busiest foods through the production batches. The pair
// (root, id) is the row, so UNION drops a lot reached twice from the same root but keeps it once
// for each different root. A root counts itself, so one with four distinct descendants scores 5.
// Equal scores go to the lowest lot id, which keeps the choice the same from run to run on the
// same data.
constexpr char const* kLargestLineage
    = "WITH busy(food_id) AS (SELECT l.food_id FROM production_batch_ingredients pbi "
      "JOIN lots l ON l.id = pbi.source_lot_id WHERE l.lot_type = 'incoming' GROUP BY l.food_id "
      "ORDER BY COUNT(*) DESC LIMIT 15), "
      "roots(id) AS (SELECT l.id FROM lots l JOIN busy b ON b.food_id = l.food_id WHERE l.lot_type = 'incoming'), "
      "reached(root, id) AS (SELECT id, id FROM roots UNION SELECT reached.root, pb.output_lot_id FROM reached "
      "JOIN production_batch_ingredients pbi ON pbi.source_lot_id = reached.id "
      "JOIN production_batches pb ON pb.id = pbi.production_batch_id) "
      "SELECT root AS value FROM reached GROUP BY root ORDER BY COUNT(*) DESC, root LIMIT 1";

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

// The forward walk turned round: from a lot to the batch that produced it and on to that batch's
// ingredients, or from a composed lot to its components. Depth is part of each row, so UNION drops
// only a lot met twice at the same depth; one met at depths 2 and 4 stays twice until shortest
// keeps 2. The walk needs a lineage without loops, since in a loop the depth would keep rising and
// no row would ever repeat.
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

// Runs the work once unmeasured, then kRuns times against the clock, and reduces the times to a
// median and a 95th percentile. The work is repeated as it stands, so it must leave the database
// unchanged for the runs to be comparable.
Timing time_ms(std::function<void()> const& work)
{
    std::vector<double> times;
    // The unmeasured run lets the database pages be read into the caches, so the first sample is
    // not an outlier that measures the disk.
    work();
    for (int run = 0; run < kRuns; ++run)
        times.push_back(elapsed_ms(work));
    return spread(std::move(times));
}

// Steps through the whole result and returns the number of rows. The row reader gives 0 without
// touching a column, so the time is that of the SQL itself, with no objects built from it. The lot
// id binds to the single placeholder that starts the recursive walk in both trace statements.
std::int64_t statement_rows(db::Pool& pool, char const* sql, std::int64_t lot_id)
{
    auto connection = must(pool.acquire(), "acquire");
    return static_cast<std::int64_t>(must(connection->query<int>(
                                              sql, [](db::Row const&) { return 0; }, lot_id),
                                          sql)
                                         .size());
}

// Reads one integer from the first row. The statement must name its column "value" and yield at
// least one row, because front() is taken without looking at the size.
std::int64_t scalar(db::Pool& pool, char const* sql)
{
    auto connection = must(pool.acquire(), "acquire");
    return must(connection->query<std::int64_t>(sql, [](db::Row const& row) { return row.integer("value"); }), sql)
        .front();
}

// Prints one line of results, with a ratio of the medians when there is a statement to compare
// with. Medians of 12 ms for the service and 8 ms for the statement give a ratio of 1.50; above 1
// the service is the slower one.
void report(char const* what, Timing ours, Timing statement = {})
{
    fmt::print("{:<36} median {:>8.2f} ms  p95 {:>8.2f} ms", what, ours.median, ours.p95);
    // A default Timing has a median of zero and stands for no statement, so the test also keeps
    // the division from having a zero divisor.
    if (statement.median > 0)
        fmt::print("   statement {:>8.2f} ms  ratio {:.2f}", statement.median, ours.median / statement.median);
    fmt::print("\n");
}

bool has_column(db::Pool& pool, char const* table, char const* column)
{
    auto connection = must(pool.acquire(), "acquire");
    return !must(connection->query<int>(
                     "SELECT 1 AS found FROM pragma_table_info(?) WHERE name = ?", [](db::Row const&) { return 0; },
                     table, column),
                 "pragma_table_info")
                .empty();
}

// What the database keeps beside the rows, for the statement to read it as
// the services do.
struct DerivedTables {
    // True when lot_stock exists, tested by its lot_id column; the available quantity of a lot can
    // then be read instead of summed.
    bool lot_stock {};
    // True when lot_stock also carries the category, which spares the joins through lots and
    // foods.
    bool stock_category {};
    // True when received and placed quantities are kept for each lot in lot_placement_totals.
    bool placement_totals {};
};

DerivedTables derived_tables(db::Pool& pool)
{
    return { .lot_stock = has_column(pool, "lot_stock", "lot_id"),
             .stock_category = has_column(pool, "lot_stock", "category_id"),
             .placement_totals = has_column(pool, "lot_placement_totals", "lot_id") };
}

// One home-page load as one statement: every key figure, alert count and
// chart series in one row, dated like the services (today, this month, the
// first of the month eleven months back). The lots in stock, their
// categories and the lots awaiting storage come from the trigger-kept tables
// where the database has them, else from the per-lot totals and the rows.
std::string home_page_statement(DerivedTables const& derived)
{
    // The lots with something left. The fallback adds what came in and subtracts what went out:
    // 100 incoming, 30 sold and 5 wasted leave 65. A movement type in neither list counts as zero
    // on both sides, so a new type must be added here to affect the stock.
    auto const held = derived.lot_stock
        ? std::string("SELECT lot_id, available FROM lot_stock WHERE available > 0")
        : std::string("SELECT lot_id, available FROM (SELECT lot_id, SUM(CASE WHEN movement_type IN "
                      "('incoming','production_output') THEN quantity ELSE 0 END) - SUM(CASE WHEN movement_type IN "
                      "('sale','waste','production_input','return') THEN quantity ELSE 0 END) AS available "
                      "FROM lot_movement_totals GROUP BY lot_id) WHERE available > 0");
    // Both forms group by the category's id and not by its label, so two categories with the same
    // name stay apart. A category whose name is empty is shown as "Altro".
    auto const by_category = derived.stock_category
        ? std::string("SELECT COALESCE(NULLIF(fc.name, ''), 'Altro') AS label, SUM(a.available) AS value "
                      "FROM lot_stock a LEFT JOIN food_categories fc ON fc.id = a.category_id "
                      "WHERE a.available > 0 AND a.category_id IS NOT NULL GROUP BY a.category_id ORDER BY value DESC")
        : std::string("SELECT COALESCE(NULLIF(fc.name, ''), 'Altro') AS label, SUM(h.available) AS value FROM held h "
                      "JOIN lots l ON l.id = h.lot_id JOIN foods f ON f.id = l.food_id "
                      "LEFT JOIN food_categories fc ON fc.id = f.category_id GROUP BY fc.id ORDER BY value DESC");
    // The margin of 0.000001 keeps rounding in the sums from counting a lot: 10 received and
    // 9.9999999 placed is stored, 9.5 placed is still waiting. The bare received > placed follows
    // from the stricter test and changes no count. In the fallback only placements without an end
    // date count, a lot with none counts as 0.0 placed, and CROSS JOIN makes SQLite read the
    // totals before the lots.
    auto const awaiting = derived.placement_totals
        ? std::string("SELECT COUNT(*) FROM lot_placement_totals WHERE received > placed "
                      "AND received > placed + 0.000001")
        : std::string("SELECT COUNT(*) FROM lot_movement_totals t CROSS JOIN lots l ON l.id = t.lot_id "
                      "WHERE t.movement_type = 'incoming' AND l.lot_type = 'incoming' AND t.quantity > "
                      "COALESCE((SELECT SUM(ls.quantity) FROM lot_storage ls WHERE ls.lot_id = t.lot_id "
                      "AND ls.end_date IS NULL), 0.0) + 0.000001");
    // Counts rows by month, so 2025-03-15 falls under "2025-03". The table d has one row, so
    // joining it multiplies nothing. A date that strftime cannot read gives a NULL label, which
    // HAVING drops, and a month without rows has no entry at all.
    auto const monthly = [](char const* table, char const* column) {
        return fmt::format("SELECT strftime('%Y-%m', {1}) AS label, COUNT(*) AS value FROM {0}, d "
                           "WHERE {1} <> '' AND {1} >= d.since GROUP BY label HAVING label IS NOT NULL",
                           table, column);
    };
    // Yields two columns from one monthly count: the whole series as JSON for the chart, and the
    // current month's figure, which is NULL when that month has no rows.
    auto const series = [](char const* cte) {
        return fmt::format("(SELECT json_group_array(json_object('label', label, 'value', value)) FROM {0}), "
                           "(SELECT value FROM {0}, d WHERE label = d.this_month)",
                           cte);
    };
    // The table d fixes the dates once for the whole statement, in local time: on 20 March 2025,
    // since is 2024-04-01, which makes twelve months with the current one. MATERIALIZED has the
    // stock worked out once although several columns read it. In the lookups of the latest log, IS
    // matches NULL with NULL, where = would lose targets with no unit or equipment. The plus in
    // +status_id keeps SQLite from using an index on that column for the test.
    return "WITH d AS (SELECT date('now','localtime') AS today, strftime('%Y-%m', 'now', 'localtime') AS this_month, "
           "date('now','localtime','start of month','-11 months') AS since), "
           "held AS MATERIALIZED ("
        + held
        + "), "
          "sales_m AS ("
        + monthly("sales", "sale_date")
        + "), "
          "deliveries_m AS ("
        + monthly("delivery_documents", "document_date")
        + "), "
          "productions_m AS ("
        + monthly("production_batches", "production_date")
        + ") "
          "SELECT (SELECT COUNT(*) FROM held), (SELECT TOTAL(available) FROM held), "
        + series("sales_m") + ", " + series("deliveries_m") + ", " + series("productions_m")
        + ", "
          "(SELECT COUNT(*) FROM lots WHERE status_id IN (SELECT id FROM lot_status WHERE code NOT IN "
          "('active','expired'))), "
          "(SELECT json_group_array(json_object('label', label, 'value', value)) FROM ("
        + by_category
        + ")), "
          "(SELECT SUM(t.temperature BETWEEN s.min_temperature AND s.max_temperature) FROM temperature_logs t, d "
          "JOIN storage_units s ON s.id = t.storage_unit_id WHERE t.recorded_at >= d.since), "
          "(SELECT json_array(SUM(expiry_date < d.today), SUM(expiry_date BETWEEN d.today AND "
          "date(d.today, '+30 days'))) FROM documents, d WHERE active = 1 AND expiry_date <> ''), "
          // The latest log of each plan or target, through their indexes.
          "(SELECT COUNT(*) FROM sanitization_logs l, d WHERE l.next_due_date <> '' "
          "AND l.next_due_date <= date(d.today, '+7 days') AND (l.id IN (SELECT (SELECT x.id FROM sanitization_logs x "
          "WHERE x.sanitization_plan_id = p.plan_id ORDER BY x.performed_at DESC, x.id DESC LIMIT 1) "
          "FROM (SELECT DISTINCT sanitization_plan_id AS plan_id FROM sanitization_logs "
          "WHERE sanitization_plan_id IS NOT NULL) p) OR (l.sanitization_plan_id IS NULL AND l.id IN (SELECT "
          "(SELECT x.id FROM sanitization_logs x WHERE x.storage_unit_id IS t.storage_unit_id "
          "AND x.equipment_id IS t.equipment_id AND x.area IS t.area AND x.sanitization_type = t.sanitization_type "
          "ORDER BY x.performed_at DESC, x.id DESC LIMIT 1) FROM (SELECT DISTINCT storage_unit_id, equipment_id, area, "
          "sanitization_type FROM sanitization_logs WHERE sanitization_plan_id IS NULL) t)))), "
          "(SELECT COUNT(*) FROM maintenance_logs l, d WHERE l.next_due_date <> '' "
          "AND l.next_due_date <= date(d.today, '+7 days') AND l.id IN (SELECT (SELECT x.id FROM maintenance_logs x "
          "WHERE x.equipment_id IS t.equipment_id AND x.storage_unit_id IS t.storage_unit_id "
          "AND x.maintenance_type = t.maintenance_type ORDER BY x.performed_at DESC, x.id DESC LIMIT 1) "
          "FROM (SELECT DISTINCT equipment_id, storage_unit_id, maintenance_type FROM maintenance_logs) t)), "
          "(SELECT COUNT(*) FROM temperature_incidents WHERE resolved_at IS NULL OR resolved_at = ''), "
          "(SELECT COUNT(*) FROM lots, d WHERE +status_id = (SELECT id FROM lot_status WHERE code = 'active') "
          "AND expiration_date <> '' AND expiration_date BETWEEN d.today AND date(d.today, '+21 days')), "
          "("
        + awaiting + ")";
}

// Runs the three services in turn on the calling thread, so its time is the sum of theirs.
void load_home_page(db::Pool& database)
{
    (void)dashboard_service::get_dashboard_kpis(database);
    (void)dashboard_service::get_alerts(database);
    (void)dashboard_service::get_dashboard_charts(database);
}

// As the home page asks: the three commands at once, each on its own worker.
void load_home_page_at_once(db::Pool& database)
{
    // A jthread joins when it is destroyed, so the function returns only after all three workers
    // have ended, and the measured time includes starting and joining them.
    std::vector<std::jthread> workers;
    workers.emplace_back([&] { (void)must(dashboard_service::get_dashboard_kpis(database), "kpis"); });
    workers.emplace_back([&] { (void)must(dashboard_service::get_alerts(database), "alerts"); });
    workers.emplace_back([&] { (void)must(dashboard_service::get_dashboard_charts(database), "charts"); });
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        fmt::print(stderr, "usage: {} <database> [raw lot id]\n", argv[0]);
        return 2;
    }
    // The pool object must live until the end of main, since database is only a reference into it.
    auto const pool = open_pool(argv[1]);
    auto& database = *pool;
    auto const raw_lot = argc > 2 ? std::atoll(argv[2]) : scalar(database, kLargestLineage);
    // An untimed trace that supplies the figures for the heading and the starting point of the
    // backward trace.
    auto const forward = must(traceability_service::trace_forward(database, raw_lot), "trace_forward");
    // Taking the last node as the deepest relies on the trace listing lots by rising depth, with
    // at least the starting lot in it.
    auto const deepest = forward.back();
    auto const backward = must(traceability_service::trace_backward(database, deepest.lot_id), "trace_backward");
    std::size_t sales = 0;
    for (auto const& node : forward)
        sales += node.sales.size();
    fmt::print("raw lot {}: {} lots forward over {} levels with {} sales; lot {} reaches {} lots backward\n", raw_lot,
               forward.size(), deepest.depth, sales, deepest.lot_id, backward.size());

    // Both sides trace the same lot. C++ leaves open which of the two arguments is evaluated
    // first, but each time_ms call does its own unmeasured run, so neither side depends on the
    // other to fill the caches.
    report("trace_forward", time_ms([&] { (void)traceability_service::trace_forward(database, raw_lot); }),
           time_ms([&] { (void)statement_rows(database, kForwardStatement, raw_lot); }));
    report("trace_backward", time_ms([&] { (void)traceability_service::trace_backward(database, deepest.lot_id); }),
           time_ms([&] { (void)statement_rows(database, kBackwardStatement, deepest.lot_id); }));

    // Built once outside the timed work, so neither the column checks nor the joining of the text
    // enters the figures.
    auto const home_statement = home_page_statement(derived_tables(database));
    auto const single = time_ms([&] {
        auto connection = must(database.acquire(), "acquire");
        (void)must(connection->query<int>(home_statement, [](db::Row const&) { return 0; }), "home-page statement");
    });
    report("get_dashboard_kpis", time_ms([&] { (void)dashboard_service::get_dashboard_kpis(database); }));
    report("get_dashboard_alerts", time_ms([&] { (void)dashboard_service::get_alerts(database); }));
    report("get_dashboard_charts", time_ms([&] { (void)dashboard_service::get_dashboard_charts(database); }));
    report("home-page load (one after another)", time_ms([&] { load_home_page(database); }), single);
    // Compared with the same single statement as the line before. If the three take 5, 7 and 10
    // ms, one after another costs about 22 ms, while together they can come down to about 10 ms if
    // they do not hold each other up.
    report("home-page load (the three at once)", time_ms([&] { load_home_page_at_once(database); }), single);

    // The supplier with the most incoming lots, so the supplier list is timed on its longest case.
    auto const supplier = scalar(database,
                                 "SELECT supplier_id AS value FROM lots WHERE lot_type = 'incoming' "
                                 "GROUP BY supplier_id ORDER BY COUNT(*) DESC LIMIT 1");
    report("get_traceable_suppliers", time_ms([&] { (void)traceability_service::get_traceable_suppliers(database); }));
    report("get_supplier_lots (largest supplier)",
           time_ms([&] { (void)traceability_service::get_supplier_lots(database, supplier); }));
    report("get_internal_lots",
           time_ms([&] { read_rows(traceability_service::get_internal_lots(database), "internal lots"); }));
    return 0;
}
