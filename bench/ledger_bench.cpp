// Times the hot reads and the receipt of the stock ledger and receiving on a
// large database (see dataset_generator.cpp), each beside the best single SQL
// statement that gives the same answer, run on the same file in the same run:
// a lot's balance, the lots of a food with stock, the delivery list,
// receiving a 20-line delivery (beside the same rows written by hand), the
// warehouse situation, a food's movements and the lots to allocate.
//
//   quorbel_ledger_bench <database> [text]
//
// With a text, only the figures whose name contains it are taken.
// The receipts are made on a copy of the file, which is removed at the end.
// The two sides of each figure run in turn, so that both see the same cache
// and the same load; each prints its median and 95th percentile.

#include "bench_support.hpp"
#include "list_statements.hpp"
#include "ground/local_time.hpp"
#include "repositories/inventory_repository.hpp"
#include "repositories/lot_repository.hpp"
#include "services/inventory_movement_service.hpp"
#include "services/lot_service.hpp"
#include "services/receiving_delivery_service.hpp"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <SQLiteCpp/VariadicBind.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <type_traits>
#include <unistd.h>
#include <vector>

namespace {

using namespace quorbel;
using namespace quorbel::bench;
namespace fs = std::filesystem;
using Id = std::int64_t;

constexpr int kMinRuns = 15;
constexpr int kMaxRuns = 400;
constexpr double kBudgetMs = 4000;

std::string g_only;
// The copy the benchmark works on, removed however the program ends.
fs::path g_copy_dir;

bool selected(std::string_view name) { return name.find(g_only) != std::string_view::npos; }

// Runs the program's call and the statement in turn, `after` (untimed) after
// each, as many times as fit the budget.
void compare(
    char const* name, std::function<void()> const& ours, std::function<void()> const& statement,
    std::function<void()> const& after = [] {})
{
    if (!selected(name))
        return;
    auto first = elapsed_ms(ours);
    after();
    first += elapsed_ms(statement);
    after();
    int const runs = std::clamp(static_cast<int>(kBudgetMs / std::max(first, 0.001)), kMinRuns, kMaxRuns);
    std::vector<double> our_times, statement_times;
    for (int run = 0; run < runs; ++run) {
        our_times.push_back(elapsed_ms(ours));
        after();
        statement_times.push_back(elapsed_ms(statement));
        after();
    }
    auto const a = spread(our_times);
    auto const b = spread(statement_times);
    std::printf("%-34s %4d runs   program %9.3f ms (p95 %9.3f)   statement %9.3f ms (p95 %9.3f)   ratio %5.2f\n", name,
                runs, a.median, a.p95, b.median, b.p95, a.median / b.median);
    std::fflush(stdout);
}

Id scalar(SQLite::Database& db, char const* sql) { return db.execAndGet(sql).getInt64(); }

// The balance of lot `l` from its per-type totals.
#define LOT_BALANCE                                                                                                    \
    "(SELECT TOTAL(CASE WHEN t.movement_type IN ('incoming', 'production_output', 'return', 'adjustment') "            \
    "THEN t.quantity WHEN t.movement_type IN ('sale', 'production_input', 'waste') THEN -t.quantity ELSE 0 END) "      \
    "FROM lot_movement_totals t WHERE t.lot_id = l.id)"

constexpr char const* kBalanceSql
    = "SELECT TOTAL(CASE WHEN movement_type IN ('incoming', 'production_output', 'return', 'adjustment') "
      "THEN quantity WHEN movement_type IN ('sale', 'production_input', 'waste') THEN -quantity ELSE 0 END) "
      "FROM lot_movement_totals WHERE lot_id = ?";

constexpr char const* kAvailableLotsSql
    = "SELECT * FROM (SELECT l.id, l.number, l.expiration_date, " LOT_BALANCE " AS balance, l.unit_of_measure_id, "
      "um.symbol FROM lots l LEFT JOIN units_of_measure um ON um.id = l.unit_of_measure_id WHERE l.food_id = ? "
      "AND +l.status_id = (SELECT id FROM lot_status WHERE code = 'active')) "
      "WHERE balance > 0 ORDER BY expiration_date, number";

// The purchased stock of each food: the kept copies of its bought lots'
// totals summed per food first, in their order, then named.
constexpr char const* kWarehouseSql
    = "SELECT f.id, f.gtin, f.name, f.producer_id, c.legal_name, s.quantity_in, s.quantity_out, s.quantity_available "
      "FROM (SELECT food_id, TOTAL(quantity_in) AS quantity_in, TOTAL(quantity_out) AS quantity_out, "
      "TOTAL(available_change) AS quantity_available FROM warehouse_lot_totals GROUP BY food_id) s "
      "JOIN foods f ON f.id = s.food_id JOIN companies c ON c.id = f.producer_id ORDER BY f.name";

constexpr char const* kMovementsByGtinSql
    = "SELECT l.id, l.number, sup.id, sup.legal_name, im.movement_type, im.quantity, im.movement_date "
      "FROM foods f JOIN lots l ON l.food_id = f.id JOIN inventory_movements im ON im.lot_id = l.id "
      "JOIN companies sup ON sup.id = l.supplier_id WHERE f.gtin = ? AND l.lot_type = 'incoming' "
      "ORDER BY im.movement_date DESC, im.id DESC";

// A delivery of 20 new lots of known foods from one supplier; each receipt
// is undone before the next, so its numbers can be used again.
DeliveryDto twenty_lines(SQLite::Database& db)
{
    DeliveryDto delivery;
    auto const supplier = scalar(db,
                                 "SELECT sender_id FROM delivery_documents GROUP BY sender_id "
                                 "ORDER BY COUNT(*) DESC LIMIT 1");
    auto const today = local_time::timestamp().substr(0, 10);
    delivery.document = { .id = 0,
                          .document_number = std::string("BENCH-1"),
                          .document_date = today,
                          .sender_id = supplier,
                          .carrier_id = 0,
                          .received_date = today,
                          .notes = std::nullopt };
    delivery.control = { .id = 0,
                         .protocol_number = std::string("RC-BENCH-1"),
                         .inspector_user_id = 1,
                         .inspection_date = today,
                         .notes = std::nullopt };
    SQLite::Statement foods(db,
                            "SELECT id, default_unit_of_measure_id FROM foods WHERE category_id = 1 "
                            "ORDER BY id LIMIT 20");
    int line = 0;
    while (foods.executeStep()) {
        LotDto lot;
        lot.food.id = foods.getColumn(0).getInt64();
        lot.supplier_id = supplier;
        lot.lot_number = fmt::format("BENCH-{}", line++);
        lot.expiration_date = "2027-06-30";
        lot.received_quantity = 12.5;
        lot.controlled_quantity = 12.5;
        lot.accepted_quantity = 12.5;
        lot.unit_of_measure_id = foods.getColumn(1).getInt64();
        lot.temp_detected = 3.5;
        lot.outcome = LotOutcome::accepted;
        delivery.items.push_back(std::move(lot));
    }
    return delivery;
}

// The rows a receipt writes, by hand: each lot looked up by food, supplier
// and number, then the document, control, lots, lines, control results,
// movements and audit rows, each statement prepared once.
class HandReceipt {
public:
    explicit HandReceipt(SQLite::Database& db)
        : m_db(db)
    {
    }

    void run(DeliveryDto const& delivery)
    {
        SQLite::Transaction transaction(m_db, SQLite::TransactionBehavior::IMMEDIATE);
        auto const now = local_time::timestamp();
        auto const& d = delivery.document;
        exec(m_document, d.document_number, d.document_date, d.sender_id, 0, d.received_date);
        auto const document_id = m_db.getLastInsertRowid();
        exec(m_audit, "delivery_documents", document_id);
        exec(m_control, document_id, delivery.control.protocol_number, delivery.control.inspector_user_id,
             delivery.control.inspection_date);
        auto const control_id = m_db.getLastInsertRowid();
        for (auto const& line : delivery.items) {
            (void)drain(m_find, line.food.id, line.supplier_id, line.lot_number);
            exec(m_lot, fmt::format("bench-{}-{}", document_id, line.lot_number), line.supplier_id, line.lot_number,
                 line.food.id, *line.expiration_date, line.unit_of_measure_id, *line.temp_detected);
            auto const lot_id = m_db.getLastInsertRowid();
            exec(m_audit, "lots", lot_id);
            exec(m_movement, lot_id, line.accepted_quantity, line.unit_of_measure_id, now, document_id, now);
            exec(m_item, document_id, lot_id, line.received_quantity, line.unit_of_measure_id);
            exec(m_issue, control_id, lot_id, line.controlled_quantity, line.accepted_quantity);
        }
        transaction.commit();
    }

private:
    template <class... Args>
    void exec(SQLite::Statement& statement, Args const&... args)
    {
        statement.reset();
        SQLite::bind(statement, args...);
        statement.exec();
    }

    SQLite::Database& m_db;
    SQLite::Statement m_find { m_db,
                               "SELECT id, unit_of_measure_id FROM lots WHERE food_id = ? AND supplier_id = ? "
                               "AND number = ? LIMIT 1" };
    SQLite::Statement m_document { m_db,
                                   "INSERT INTO delivery_documents (document_number, document_date, sender_id, "
                                   "carrier_id, received_date) VALUES (?, ?, ?, ?, ?)" };
    SQLite::Statement m_control { m_db,
                                  "INSERT INTO delivery_controls (delivery_document_id, protocol_number, "
                                  "inspector_user_id, inspection_date) VALUES (?, ?, ?, ?)" };
    SQLite::Statement m_lot { m_db,
                              "INSERT INTO lots (lot_uuid, supplier_id, number, food_id, lot_type, "
                              "expiration_date, unit_of_measure_id, temp_detected, status_id, created_by) "
                              "VALUES (?, ?, ?, ?, 'incoming', ?, ?, ?, 1, 1)" };
    SQLite::Statement m_movement { m_db,
                                   "INSERT INTO inventory_movements (lot_id, movement_type, quantity, "
                                   "unit_of_measure_id, movement_date, origin_id, origin_kind, created_by, "
                                   "updated_at, updated_by) VALUES (?, 'incoming', ?, ?, ?, ?, "
                                   "'delivery_document', 1, ?, 1)" };
    SQLite::Statement m_item { m_db,
                               "INSERT INTO delivery_document_items (delivery_document_id, lot_id, quantity, "
                               "unit_of_measure_id) VALUES (?, ?, ?, ?)" };
    SQLite::Statement m_issue { m_db,
                                "INSERT INTO delivery_control_issues (delivery_control_id, lot_id, "
                                "controlled_quantity, accepted_quantity, rejected_quantity, outcome, "
                                "created_by) VALUES (?, ?, ?, ?, 0, 'accepted', 1)" };
    SQLite::Statement m_audit { m_db,
                                "INSERT INTO audit_logs (table_name, record_id, operation, user_id) "
                                "VALUES (?, ?, 'INSERT', 1)" };
};

// Takes the newest delivery out again, with everything its receipt wrote.
void undo_newest_delivery(SQLite::Database& db)
{
    auto const id = scalar(db, "SELECT MAX(id) FROM delivery_documents");
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    auto const run = [&](char const* sql) {
        SQLite::Statement statement(db, sql);
        statement.bind(1, id);
        statement.exec();
    };
    db.exec("CREATE TEMP TABLE IF NOT EXISTS undone_lots (id INTEGER PRIMARY KEY)");
    run("INSERT INTO undone_lots SELECT lot_id FROM delivery_document_items WHERE delivery_document_id = ?");
    run("DELETE FROM inventory_movements WHERE origin_kind = 'delivery_document' AND origin_id = ?");
    run("DELETE FROM delivery_control_issues WHERE delivery_control_id IN "
        "(SELECT id FROM delivery_controls WHERE delivery_document_id = ?)");
    run("DELETE FROM delivery_document_items WHERE delivery_document_id = ?");
    run("DELETE FROM delivery_controls WHERE delivery_document_id = ?");
    run("DELETE FROM delivery_documents WHERE id = ?");
    db.exec("DELETE FROM lots WHERE id IN (SELECT id FROM undone_lots); DELETE FROM undone_lots");
    transaction.commit();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <database>\n", argv[0]);
        return 2;
    }
    g_only = argc > 2 ? argv[2] : "";
    g_copy_dir = fs::temp_directory_path() / fmt::format("quorbel-ledger-bench-{}", ::getpid());
    fs::create_directories(g_copy_dir);
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(g_copy_dir, ignored);
    });
    auto const path = g_copy_dir / "quorbel.db";
    fs::copy_file(argv[1], path);
    auto const pool = open_pool(path);
    auto& database = *pool;
    SQLite::Database db(path.string(), SQLite::OPEN_READWRITE);
    db.exec("PRAGMA foreign_keys = ON");
    db.setBusyTimeout(5000);

    std::printf("%lld lots, %lld movements, %lld deliveries\n",
                static_cast<long long>(scalar(db, "SELECT COUNT(*) FROM lots")),
                static_cast<long long>(scalar(db, "SELECT COUNT(*) FROM inventory_movements")),
                static_cast<long long>(scalar(db, "SELECT COUNT(*) FROM delivery_documents")));

    // The lot with the most movements, and a spread of lots to cycle through.
    auto const busiest = scalar(db,
                                "SELECT lot_id FROM lot_movement_totals GROUP BY lot_id "
                                "ORDER BY SUM(movements) DESC LIMIT 1");
    std::vector<Id> lots;
    SQLite::Statement some_lots(db, "SELECT id FROM lots WHERE id % 997 = 0");
    while (some_lots.executeStep())
        lots.push_back(some_lots.getColumn(0).getInt64());
    SQLite::Statement balance(db, kBalanceSql);
    compare(
        "lot balance (busiest lot)",
        [&] {
            auto connection = must(database.acquire(), "acquire");
            (void)must(inventory_repository::get_lot_balance(*connection, busiest), "balance");
        },
        [&] { (void)drain(balance, busiest); });
    std::size_t next = 0;
    compare(
        "lot balance (lots in turn)",
        [&] {
            auto connection = must(database.acquire(), "acquire");
            (void)must(inventory_repository::get_lot_balance(*connection, lots[next % lots.size()]), "balance");
        },
        [&] { (void)drain(balance, lots[next++ % lots.size()]); });

    auto const food = scalar(db, "SELECT food_id FROM lots GROUP BY food_id ORDER BY COUNT(*) DESC LIMIT 1");
    SQLite::Statement available(db, kAvailableLotsSql);
    {
        auto connection = must(database.acquire(), "acquire");
        std::printf("food %lld: %zu lots with stock of %lld\n", static_cast<long long>(food),
                    must(lot_repository::get_available_lots_for_food(*connection, food), "lots").size(),
                    static_cast<long long>(
                        db.execAndGet(fmt::format("SELECT COUNT(*) FROM lots WHERE food_id = {}", food)).getInt64()));
    }
    compare(
        "lots of a food with stock",
        [&] {
            auto connection = must(database.acquire(), "acquire");
            (void)must(lot_repository::get_available_lots_for_food(*connection, food), "lots");
        },
        [&] { (void)drain(available, food); });

    SQLite::Statement deliveries(db, bench::kDeliveryListSql);
    if (selected("delivery list"))
        std::printf("delivery list: %zu deliveries, %zu rows by statement\n",
                    must(receiving_delivery_service::list_deliveries(database), "list").size(), drain(deliveries));
    compare(
        "delivery list", [&] { (void)must(receiving_delivery_service::list_deliveries(database), "list"); },
        [&] { (void)drain(deliveries); });

    auto const delivery = twenty_lines(db);
    HandReceipt by_hand(db);
    compare(
        "receive a 20-line delivery",
        [&] { must(receiving_delivery_service::receive_delivery(database, delivery, 1), "receive"); },
        [&] { by_hand.run(delivery); }, [&] { undo_newest_delivery(db); });

    SQLite::Statement warehouse(db, kWarehouseSql);
    compare(
        "warehouse situation",
        [&] { (void)must(inventory_movement_service::get_warehouse_situation(database, {}), "warehouse"); },
        [&] { (void)drain(warehouse); });

    auto const gtin = db.execAndGet("SELECT f.gtin FROM lots l JOIN foods f ON f.id = l.food_id "
                                    "WHERE l.lot_type = 'incoming' GROUP BY f.id ORDER BY COUNT(*) DESC LIMIT 1")
                          .getString();
    SQLite::Statement movements(db, kMovementsByGtinSql);
    std::printf("food %s: %zu movements\n", gtin.c_str(), drain(movements, gtin));
    compare(
        "a food's movements (busiest food)",
        [&] { (void)must(inventory_movement_service::get_movements_by_gtin(database, gtin), "movements"); },
        [&] { (void)drain(movements, gtin); });

    SQLite::Statement to_allocate(db, bench::kLotsToAllocateSql);
    if (selected("lots to allocate"))
        std::printf("lots to allocate: %zu rows\n", drain(to_allocate));
    compare(
        "lots to allocate", [&] { read_rows(lot_service::list_lots_to_allocate(database), "to allocate"); },
        [&] { (void)drain(to_allocate); });

    pool->close();
    return 0;
}
