// Times the recall preview and the recall itself (and its deletion, which
// undoes it for the next round) for a raw lot that reaches thousands of
// derived lots sold to hundreds of customers, and prints the median and the
// 90th percentile of each.
//
//   quorbel_recall_bench [database raw-lot-id qc-lot-id]
//
// Without a database a synthetic one is built from the empty-database
// template: one raw lot from which 4,095 lots were made over eleven levels
// (each lot an ingredient of two others), 50,000 unrelated lots, every lot
// with its stock, and 54,000 sale items spread over 300 customers.

#include "bench_support.hpp"
#include "scratch_database.hpp"
#include "services/recall_service.hpp"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Transaction.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <unistd.h>
#include <vector>

namespace {

using namespace quorbel;
using namespace quorbel::bench;
namespace fs = std::filesystem;

// An odd count gives the median a true middle sample; with an even one, report would take the
// upper of the two middle times instead of their mean.
constexpr int kRounds = 21;

// Fills a file that already holds the schema. All rows go in under one transaction, so an
// exception on the way leaves the file as it was.
void fill_synthetic(fs::path const& path)
{
    // Opened without the create flag, so a missing file throws here instead of becoming an empty
    // database with no tables.
    SQLite::Database db(path.string(), SQLite::OPEN_READWRITE);
    SQLite::Transaction transaction(db);
    // The lot number carries the whole graph: batch i outputs lot i and uses lot i / 2 in integer
    // division, so lots 4 and 5 come from lot 2, which comes from lot 1. Lots above 4096 get no
    // batch and stay out of reach of the root. Customers are 2 + id % 300, that is 2 to 301, which
    // skips the owner, company 1. Later statements select from lots and production_batches, so
    // those must be filled first. Changing 4096 means changing it in both the lot type and the
    // batch count.
    db.exec(R"(
        INSERT INTO units_of_measure (id, code, name, symbol, unit_type) VALUES (1, 'KG', 'Chilogrammo', 'kg', 'massa');
        WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 301)
        INSERT INTO companies (id, company_type, legal_name, email, created_by)
            SELECT i, CASE i WHEN 1 THEN 'owner' ELSE 'customer' END, 'Cliente ' || i, 'c' || i || '@example.com', 1 FROM n;
        WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200)
        INSERT INTO foods (id, gtin, name, default_unit_of_measure_id, category_id, producer_id, country, created_by)
            SELECT i, 'G' || i, 'Alimento ' || i, 1, 1, 1, 'IT', 1 FROM n;
        WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 54096)
        INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, unit_of_measure_id,
                          status_id, created_by)
            SELECT i, 'u' || i, 1, CASE WHEN i = 1 THEN 'F-1' ELSE 'L' || i END, 1 + i % 200,
                   CASE WHEN i = 1 OR i > 4096 THEN 'incoming' ELSE 'internal' END, '2030-01-01', 1, 1, 1 FROM n;
        WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < 4096)
        INSERT INTO production_batches (id, batch_code, output_lot_id, production_date)
            SELECT i, 'B' || i, i, '2025-01-01' FROM n;
        INSERT INTO production_batch_ingredients (production_batch_id, source_lot_id, quantity)
            SELECT id, output_lot_id / 2, 1 FROM production_batches;
        INSERT INTO inventory_movements (lot_id, movement_type, quantity, unit_of_measure_id, movement_date, origin_id,
                                         origin_kind, created_by, updated_at, updated_by)
            SELECT id, 'incoming', 20, 1, '2025-01-01 08:00:00', 1, 'delivery_document', 1, '2025-01-01 08:00:00', 1
            FROM lots;
        INSERT INTO sales (id, customer_id, sale_date) SELECT id, 2 + id % 300, '2025-02-01' FROM lots;
        INSERT INTO sale_items (sale_id, lot_id, quantity) SELECT id, id, 2.5 FROM lots;
        INSERT INTO quality_controls (id, protocol_number, inspector_user_id, inspection_date)
            VALUES (1, 'QC-1', 1, '2025-02-02');
        INSERT INTO quality_control_lots (id, quality_control_id, lot_id, controlled_quantity, accepted_quantity, outcome)
            VALUES (1, 1, 1, 1, 0, 'rejected');
    )");
    // Without this call the transaction's destructor would roll back every row.
    transaction.commit();
}

// Takes the times by value because it sorts them; the caller's vector keeps its round order. It
// must not be empty, since both indexes would then read past the end.
void report(char const* name, std::vector<double> times)
{
    std::ranges::sort(times);
    // With 21 rounds the indexes are 10 and 21 * 9 / 10 = 18, the 11th and 19th smallest times, so
    // two slower rounds lie beyond the 90th percentile.
    std::printf("%-28s median %9.3f ms   p90 %9.3f ms\n", name, times[times.size() / 2], times[times.size() * 9 / 10]);
}

} // namespace

int main(int argc, char** argv)
{
    // The three arguments count only together: with fewer, the database is ignored too, and the
    // ids below fall back to 1, the root lot and the quality control row that fill_synthetic
    // inserts.
    auto const scratch = scratch_database("quorbel-recall-bench", argc > 3 ? argv[1] : nullptr, fill_synthetic);
    auto const& path = scratch.file;
    std::int64_t const root = argc > 3 ? std::atoll(argv[2]) : 1;
    std::int64_t const qc_lot = argc > 3 ? std::atoll(argv[3]) : 1;
    auto const pool = open_pool(path);
    // Any existing user will do as the author of the writes, so the lowest id is taken; a database
    // with no users throws here.
    auto const user_id
        = SQLite::Database(path.string()).execAndGet("SELECT id FROM users ORDER BY id LIMIT 1").getInt64();

    // Run once untimed, to show how large the graph is and so that the first timed preview is not
    // the first to read it.
    auto const preview = must(recall_service::preview_recall(*pool, root), "preview_recall");
    std::printf("root %lld: %lld lots, %lld customers\n", static_cast<long long>(root),
                static_cast<long long>(preview.total_lots), static_cast<long long>(preview.total_sold_customers));

    std::vector<double> previews, recalls, deletions;
    NewRecallDto const request { .qc_lot_id = qc_lot,
                                 .lot_id = root,
                                 .consequence = "recalled",
                                 .reason = "Bench",
                                 .notes = std::nullopt,
                                 .authority_notified = false };
    // The order within a round matters: the preview is timed before the recall exists, and the
    // deletion comes last so that the same request meets the same data next time.
    for (int round = 0; round < kRounds; ++round) {
        previews.push_back(elapsed_ms([&] { must(recall_service::preview_recall(*pool, root), "preview_recall"); }));
        recalls.push_back(
            elapsed_ms([&] { must(recall_service::create_recall_from_qc(*pool, request, user_id), "create_recall"); }));
        // Looked up between the two timers so that neither includes it. The highest id is the
        // recall just created only as long as nothing else writes to this file.
        auto const recall_id = SQLite::Database(path.string()).execAndGet("SELECT MAX(id) FROM recalls").getInt64();
        deletions.push_back(
            elapsed_ms([&] { must(recall_service::delete_recall(*pool, recall_id, user_id), "delete_recall"); }));
    }
    report("preview_recall", previews);
    report("create_recall (recalled)", recalls);
    report("delete_recall", deletions);
    fs::remove_all(scratch.folder);
}
