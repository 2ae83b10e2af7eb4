// Times the production run, the production requirements, the available
// ingredients, the production history, the production warehouse and a
// produced lot's movements on a large database, each beside the plainest SQL
// that gives the same answer, and prints the median and 90th percentile of
// each.
//
//   quorbel_production_bench [database]
//
// With a database (the large dataset of the bench generator) a copy of it is
// used; without one a synthetic dataset is built from the empty-database
// template: 1000 bought foods with 100 lots each, eight of them with 400,
// a third of the lots partly sold, one in ten expired and one in twenty
// blocked. Either way a recipe with eight ingredients is added, over the
// eight foods with the most stock that a run may consume.

#include "bench_support.hpp"
#include "scratch_database.hpp"
#include "ground/local_time.hpp"
#include "repositories/lot_repository.hpp"
#include "services/own_food_service.hpp"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace quorbel;
using namespace quorbel::bench;
namespace fs = std::filesystem;

// Sets up one scratch database file, adds a recipe to it, then times pairs of closures on it: a
// service call and hand-written SQL for the same answer. The file is open twice in main, through
// the pool for the services and through a connection of its own for the fills and the plain SQL.
// Every measurement goes through report, which runs its closure a fixed number of times. The order
// of the measurements matters, since they share the file and some change it: the production runs
// use up stock that best_stocked_foods has checked beforehand, and fill_batches adds the past
// batches that only the later views need.
constexpr int kRounds = 60;
// Used twice: as the number of foods that fill_synthetic gives 400 lots, and as the size of the
// recipe. The two have to agree, because a food with 100 lots does not hold enough for all the
// timed runs.
constexpr int kIngredients = 8;
// Each run makes 20 units at 0.6 of every ingredient per unit.
constexpr double kRunQuantity = 20;
// Together with kRunQuantity and kRounds this sets how much stock best_stocked_foods asks for, so
// raising any of the three can make the benchmark stop there.
constexpr double kPerUnit = 0.6;

// Builds the synthetic dataset: 8 foods with 400 lots and 992 with 100, or 102,400 lots in all.
// Every value comes from the loop indexes and nothing is random, so two runs of the benchmark time
// the same data.
void fill_synthetic(fs::path const& path)
{
    // OPEN_READWRITE without OPEN_CREATE makes a missing file an error instead of a new, empty
    // database without tables.
    SQLite::Database db(path.string(), SQLite::OPEN_READWRITE);
    // One transaction holds all the inserts; otherwise SQLite would commit each of the several
    // hundred thousand rows by itself, which is far slower. An exception before commit rolls
    // everything back.
    SQLite::Transaction transaction(db);
    // The later inserts name these rows by a literal 1: the unit of measure, and the company as
    // producer and as supplier. main reads the company_id setting back to pass it to the
    // production service.
    db.exec("INSERT INTO units_of_measure (id, code, name, symbol, unit_type) VALUES (1, 'KG', 'Chilogrammo', 'kg', "
            "'massa');"
            "INSERT INTO companies (id, company_type, legal_name, created_by) VALUES (1, 'owner', 'Forno', 1);"
            "INSERT INTO configurations (key, value) VALUES ('company_id', '1')");
    SQLite::Statement food(db,
                           "INSERT INTO foods (id, gtin, name, default_unit_of_measure_id, category_id, producer_id, "
                           "country, created_by) VALUES (?, ?, ?, 1, 1, 1, 'IT', 1)");
    SQLite::Statement allergen(db, "INSERT INTO food_allergens (food_id, allergen_id) VALUES (?, ?)");
    SQLite::Statement lot(db,
                          "INSERT INTO lots (lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, "
                          "unit_of_measure_id, status_id, created_by) VALUES (?, 1, ?, ?, 'incoming', ?, 1, ?, 1)");
    SQLite::Statement movement(db,
                               "INSERT INTO inventory_movements (lot_id, movement_type, quantity, unit_of_measure_id, "
                               "movement_date, origin_id, origin_kind, created_by, updated_at, updated_by) "
                               "VALUES (?, ?, ?, 1, '2025-01-01 08:00:00', 1, ?, 1, '2025-01-01 08:00:00', 1)");
    // The reset is needed before the next bind, since SQLite refuses to bind a statement that has
    // been stepped and not reset. It keeps the bound values, so a caller only binds what changes.
    auto const run = [](SQLite::Statement& statement) {
        statement.exec();
        statement.reset();
    };
    int lot_count = 0;
    for (int f = 1; f <= 1000; ++f) {
        food.bind(1, f);
        food.bind(2, fmt::format("80{:06}", f));
        food.bind(3, fmt::format("Alimento {:04}", f));
        run(food);
        // Gives a food none to three allergens. The ids stay within 1 to 14 and differ within a
        // food, since at most three consecutive values are taken modulo 14: food 7 gets 9, 10 and
        // 11.
        for (int a = 1; a <= f % 4; ++a) {
            allergen.bind(1, f);
            allergen.bind(2, (f + a) % 14 + 1);
            run(allergen);
        }
        // The lot count decides which foods can serve the recipe. Of 400 lots 20 get status 4; of
        // the other 380, 253 keep 10 units and 127 keep 6, which makes 3292. A food with 100 lots
        // ends at 63 times 10 plus 32 times 6, or 822.
        for (int l = 0; l < (f <= kIngredients ? 400 : 100); ++l) {
            ++lot_count;
            lot.bind(1, fmt::format("u-{}", lot_count));
            lot.bind(2, fmt::format("LT{:07}", lot_count));
            lot.bind(3, f);
            // The day stays within 1 to 28, so the date is valid in every month: lot 13 expires on
            // 2030-02-14. Dates repeat after 84 lots, which leaves ties for the lot number to
            // settle.
            lot.bind(4,
                     l % 10 == 0 ? std::string("2020-01-01") : fmt::format("2030-{:02}-{:02}", l % 12 + 1, l % 28 + 1));
            // A remainder of 7 modulo 20 is never a multiple of 10, so no lot is both blocked and
            // expired.
            lot.bind(5, l % 20 == 7 ? 4 : 1);
            run(lot);
            // Read before the movement is inserted, because that insert replaces the connection's
            // last row id.
            auto const id = db.getLastInsertRowid();
            movement.bind(1, id);
            movement.bind(2, "incoming");
            movement.bind(3, 10.0);
            movement.bind(4, "delivery_document");
            run(movement);
            // Parameter 1 still holds the lot's id from the incoming movement, so only the type,
            // quantity and origin kind are bound again. The lot is left with 10 - 4 = 6 units.
            if (l % 3 == 0) {
                movement.bind(2, "sale");
                movement.bind(3, 4.0);
                movement.bind(4, "sale");
                run(movement);
            }
        }
    }
    transaction.commit();
}

// Keeps the fraction of a millisecond, which the short queries need, and uses the steady clock,
// which a change of the system time does not move.
double milliseconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Calls the work exactly kRounds times, the first call included, with no warm-up round. The stock
// check in best_stocked_foods counts on that number, so an extra round here would consume stock
// that it did not allow for.
void report(char const* name, std::function<void()> const& work)
{
    std::vector<double> times;
    for (int i = 0; i < kRounds; ++i) {
        auto const start = std::chrono::steady_clock::now();
        work();
        times.push_back(milliseconds_since(start));
    }
    std::ranges::sort(times);
    // The times are sorted, so with 60 rounds these are elements 30 and 54: the upper of the two
    // middle values and the 55th smallest.
    std::printf("%-40s median %8.3f ms   p90 %8.3f ms\n", name, times[times.size() / 2], times[times.size() * 9 / 10]);
}

// The foods whose usable stock covers every timed run, most stock first:
// the active lots with a positive balance, as a run consumes them. On a
// realistic file the foods with the most lots are often the busiest and
// nearly used up at that moment.
std::vector<std::int64_t> best_stocked_foods(db::Pool& pool)
{
    auto connection = must(pool.acquire(), "acquire");
    std::map<std::int64_t, double> stock;
    // Lots at or below zero are left out rather than summed, since a negative balance would lower
    // the total although a run skips such a lot and takes from the others.
    for (auto const& lot : must(lot_repository::get_active_lot_balances(*connection), "lot balances"))
        if (lot.balance > 0)
            stock[lot.food_id] += lot.balance;
    // The quantity comes first in the pair so that the sort orders by stock. Equal stocks fall
    // back to the higher food id, which keeps the choice the same each time: the eight equal foods
    // of the synthetic dataset come out as 8 down to 1.
    std::vector<std::pair<double, std::int64_t>> ranked;
    for (auto const& [food_id, quantity] : stock)
        ranked.emplace_back(quantity, food_id);
    std::ranges::sort(ranked, std::ranges::greater {});
    // The service's runs and as many hand-written ones.
    auto const needed = 2 * kRounds * kRunQuantity * kPerUnit;
    // The threshold is 2 * 60 * 20 * 0.6 = 1440 units for each food. The size is tested first so
    // that the index is valid, and the last of the chosen foods is enough to test because the list
    // is in descending order. At 24 units a round, the 3292 units of a synthetic food would last
    // for 137 rounds.
    if (ranked.size() < kIngredients || ranked[kIngredients - 1].first < needed) {
        std::fprintf(stderr, "fewer than %d foods hold the %.0f units each that the runs consume\n", kIngredients,
                     needed);
        std::exit(1);
    }
    std::vector<std::int64_t> foods;
    for (int index = 0; index < kIngredients; ++index)
        foods.push_back(ranked[index].second);
    return foods;
}

// The balance of the lot `l`, from its per-type totals.
#define LOT_BALANCE                                                                                                    \
    "(SELECT TOTAL(CASE WHEN t.movement_type IN ('incoming', 'production_output') THEN t.quantity "                    \
    "ELSE -t.quantity END) FROM lot_movement_totals t WHERE t.lot_id = l.id)"

// The usable lots of the recipe's foods with their balances, in one statement.
constexpr char const* kBestRequirementsSql
    = "SELECT * FROM (SELECT rf.food_id, f.name, rf.food_quantity * ? AS needed, l.id, l.number, "
      "l.expiration_date, " LOT_BALANCE " AS balance "
      "FROM recipe_foods rf JOIN foods f ON f.id = rf.food_id "
      "JOIN lots l ON l.food_id = rf.food_id AND l.status_id = 1 "
      "WHERE rf.recipe_id = ? ORDER BY f.name, l.expiration_date, l.number) WHERE balance > 0";

// The least any answer must read: every active lot's food, expiry and balance.
constexpr char const* kLotScanSql = "SELECT l.food_id, l.expiration_date, " LOT_BALANCE
                                    " FROM lots l WHERE l.status_id = 1";

// The whole answer in one statement: every food with its unexpired stock,
// nearest expiry and allergens.
constexpr char const* kBestIngredientsSql
    = "WITH usable AS MATERIALIZED (SELECT l.food_id, l.expiration_date AS expiry, " LOT_BALANCE " AS balance "
      "FROM lots l WHERE l.status_id = 1), "
      "stock AS (SELECT food_id, COUNT(*) AS lots, TOTAL(expiry >= ? OR expiry = '') AS fresh, "
      "TOTAL(CASE WHEN expiry >= ? OR expiry = '' THEN balance END) AS quantity, "
      "MIN(CASE WHEN expiry >= ? THEN expiry END) AS nearest FROM usable WHERE balance > 0 GROUP BY food_id) "
      "SELECT f.id, f.name, f.gtin, s.nearest, COALESCE(s.quantity, 0), s.lots > 0 AND s.fresh = 0, um.name, "
      "um.symbol, "
      "(SELECT group_concat(a.id || ':' || a.name) FROM food_allergens fa JOIN allergens a ON a.id = fa.allergen_id "
      "WHERE fa.food_id = f.id) AS allergens "
      "FROM foods f JOIN units_of_measure um ON um.id = f.default_unit_of_measure_id "
      "LEFT JOIN stock s ON s.food_id = f.id ORDER BY f.name";

// Past runs for the history views: `count` batches of 40 own products, each
// with its internal lot, output movement, one ingredient row and a sale.
void fill_batches(SQLite::Database& db, int count)
{
    // Works on the caller's connection, which must not be inside a transaction already, as SQLite
    // does not nest them.
    SQLite::Transaction transaction(db);
    // The recursive query counts from 1 to 40 and gives the ids 100001 to 100040, above the
    // synthetic foods' 1 to 1000. The lots below compute the same ids, so the 40 here and the 40
    // there must change together.
    db.exec(
        "INSERT INTO foods (id, gtin, name, default_unit_of_measure_id, category_id, producer_id, country, created_by) "
        "WITH RECURSIVE n(value) AS (SELECT 1 UNION ALL SELECT value + 1 FROM n WHERE value < 40) "
        "SELECT 100000 + value, 'P' || value, 'Prodotto ' || value, 1, 2, 1, 'IT', 1 FROM n");
    // A single sale that all the sale movements below name as their origin.
    db.exec(
        "INSERT INTO sales (id, customer_id, document_number, sale_date) VALUES (900000, 1, 'V-BENCH', '2025-03-02')");
    SQLite::Statement lot(db,
                          "INSERT INTO lots (lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, "
                          "unit_of_measure_id, status_id, created_by) VALUES (?, 1, ?, ?, 'internal', ?, 1, 1, 1)");
    SQLite::Statement batch(db,
                            "INSERT INTO production_batches (batch_code, output_lot_id, production_date, created_at) "
                            "VALUES (?, ?, '2025-03-01', ?)");
    SQLite::Statement movement(db,
                               "INSERT INTO inventory_movements (lot_id, movement_type, quantity, unit_of_measure_id, "
                               "movement_date, origin_id, origin_kind, created_by, updated_at, updated_by) "
                               "VALUES (?, ?, ?, 1, '2025-03-01 08:00:00', ?, ?, 1, '2025-03-01 08:00:00', 1)");
    // Every batch names lot 1 as its source. No production_input movement goes with the row, so
    // these batches add to the history without drawing on any ingredient's stock.
    SQLite::Statement ingredient(db,
                                 "INSERT INTO production_batch_ingredients (production_batch_id, source_lot_id, "
                                 "quantity, unit_of_measure_id) VALUES (?, 1, 1, 1)");
    auto const run = [](SQLite::Statement& statement) {
        statement.exec();
        statement.reset();
    };
    // Origin and kind go together: the id is that of a production batch or of a sale, and the kind
    // says which.
    auto const move = [&](std::int64_t lot_id, char const* type, double quantity, std::int64_t origin,
                          char const* kind) {
        movement.bind(1, lot_id);
        movement.bind(2, type);
        movement.bind(3, quantity);
        movement.bind(4, origin);
        movement.bind(5, kind);
        run(movement);
    };
    for (int i = 0; i < count; ++i) {
        lot.bind(1, fmt::format("p-{}", i));
        lot.bind(2, fmt::format("LP{:07}", i));
        // Deals the batches out to the products in turn, so 5000 batches give each product 125
        // lots.
        lot.bind(3, 100001 + i % 40);
        lot.bind(4, fmt::format("2030-{:02}-{:02}", i % 12 + 1, i % 28 + 1));
        run(lot);
        auto const lot_id = db.getLastInsertRowid();
        batch.bind(1, fmt::format("PROD-B{:07}", i));
        batch.bind(2, lot_id);
        // Places batch i at i seconds after midnight, so batch 4999 is at 01:23:19. The times
        // differ up to 86,400 batches, which gives the history's order by created_at no ties among
        // them.
        batch.bind(3, fmt::format("2025-03-01 {:02}:{:02}:{:02}", i / 3600 % 24, i / 60 % 60, i % 60));
        run(batch);
        // The batch's own id, taken before the ingredient insert replaces it; both the ingredient
        // row and the output movement refer to it.
        auto const batch_id = db.getLastInsertRowid();
        ingredient.bind(1, batch_id);
        run(ingredient);
        move(lot_id, "production_output", 10.0, batch_id, "production_batch");
        if (i % 2 == 0)
            move(lot_id, "sale", 3.0, 900000, "sale");
    }
    transaction.commit();
}

// Steps through the answer reading only its first column.
void step_through(SQLite::Statement& statement)
{
    // SQLite computes rows as they are stepped, so the whole answer has to be walked for its cost
    // to show. Reading one integer per row leaves out the cost of copying the values.
    while (statement.executeStep())
        (void)statement.getColumn(0).getInt64();
    // Ends the read, so that the statement holds no snapshot or lock on the file between rounds
    // and can be bound again.
    statement.reset();
}

// Steps through the answer and copies every value out, as any list that the
// page receives must: the texts as strings, the numbers as they are.
std::size_t drain_values(SQLite::Statement& statement)
{
    // Holds all the texts until the end, as a finished list would, instead of freeing each one
    // after its row.
    std::vector<std::string> texts;
    while (statement.executeStep()) {
        for (int column = 0; column < statement.getColumnCount(); ++column) {
            auto const value = statement.getColumn(column);
            if (value.isText())
                texts.push_back(value.getString());
        }
    }
    statement.reset();
    return texts.size();
}

// The writes of one run with first-expiring selection, each statement once
// prepared: what any implementation must at least do.
void best_run(SQLite::Database& db, std::int64_t recipe_id, double quantity, int round)
{
    // IMMEDIATE takes the write lock at the start, so the balances read below cannot be changed by
    // another connection before the withdrawals are written. A read that turned into a write later
    // could fail as busy halfway.
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    // The loop below depends on this order: the rows of one food stand together, the nearest
    // expiry first. Column 1 is the food's need for the whole run, 0.6 * 20 = 12, repeated on each
    // of its lots.
    SQLite::Statement lots(db,
                           "SELECT * FROM (SELECT rf.food_id, rf.food_quantity * ?, l.id, " LOT_BALANCE " AS balance "
                           "FROM recipe_foods rf JOIN lots l ON l.food_id = rf.food_id AND l.status_id = 1 "
                           "WHERE rf.recipe_id = ? ORDER BY rf.food_id, l.expiration_date, l.number) "
                           "WHERE balance > 0");
    lots.bind(1, quantity);
    lots.bind(2, recipe_id);
    auto const now = local_time::timestamp();
    // The round number goes into the lot's identifiers and the batch code, so each call on the
    // same file has to pass a new one.
    db.exec(fmt::format("INSERT INTO lots (lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, "
                        "unit_of_measure_id, status_id, created_by) VALUES ('b-{0}', 1, 'B{0}', 1, 'internal', "
                        "'2030-01-01', 1, 1, 1)",
                        round));
    auto const lot_id = db.getLastInsertRowid();
    db.exec(
        fmt::format("INSERT INTO production_batches (batch_code, output_lot_id, production_date, responsible_user_id) "
                    "VALUES ('B{}', {}, '2025-03-01', 1)",
                    round, lot_id));
    auto const batch_id = db.getLastInsertRowid();
    SQLite::Statement movement(db,
                               "INSERT INTO inventory_movements (lot_id, movement_type, quantity, unit_of_measure_id, "
                               "movement_date, origin_id, origin_kind, created_by, updated_at, updated_by) "
                               "VALUES (?, ?, ?, 1, ?, ?, 'production_batch', 1, ?, 1)");
    SQLite::Statement ingredient(db,
                                 "INSERT INTO production_batch_ingredients (production_batch_id, source_lot_id, "
                                 "quantity, unit_of_measure_id) VALUES (?, ?, ?, 1)");
    // Writes one movement of this run. All of them share the batch as origin and a single
    // timestamp, so the whole run carries one time.
    auto const write = [&](std::int64_t lot, char const* type, double amount) {
        movement.bind(1, lot);
        movement.bind(2, type);
        movement.bind(3, amount);
        movement.bind(4, now);
        movement.bind(5, batch_id);
        movement.bind(6, now);
        movement.exec();
        movement.reset();
    };
    write(lot_id, "production_output", quantity);
    // No food has the id -1, so the first row always counts as a new food and sets the remaining
    // need.
    std::int64_t food = -1;
    double remaining = 0;
    while (lots.executeStep()) {
        if (lots.getColumn(0).getInt64() != food) {
            food = lots.getColumn(0).getInt64();
            remaining = lots.getColumn(1).getDouble();
        }
        // Takes what the lot holds or what is still needed, whichever is less. With a need of 12
        // and lots of 6 and 10, it takes 6 and then 6, and the food's other lots are skipped.
        // Nothing here checks that the need was met: that rests on the stock verified by
        // best_stocked_foods.
        auto const taken = std::min(remaining, lots.getColumn(3).getDouble());
        // The tolerance keeps a rounding remainder of the subtractions from being written as a
        // tiny withdrawal. The loop goes on instead of stopping, because the rows of the next food
        // follow.
        if (taken <= 1e-9)
            continue;
        // The same amount is recorded twice, as a movement that lowers the source lot's balance
        // and as an ingredient row that ties the lot to the batch.
        write(lots.getColumn(2).getInt64(), "production_input", taken);
        ingredient.bind(1, batch_id);
        ingredient.bind(2, lots.getColumn(2).getInt64());
        ingredient.bind(3, taken);
        ingredient.exec();
        ingredient.reset();
        remaining -= taken;
    }
    transaction.commit();
}

} // namespace

// The preparation comes before any timing: the file, the connections, the choice of foods and the
// recipe. The reads of requirements and ingredients then see the stock as the production runs have
// left it, alike for the service and for the SQL.
int main(int argc, char** argv)
{
    auto const scratch = scratch_database("quorbel-production-bench", argc > 1 ? argv[1] : nullptr, fill_synthetic);
    auto const& path = scratch.file;
    auto const pool = open_pool(path);

    SQLite::Database db(path.string(), SQLite::OPEN_READWRITE);
    // SQLite keeps this setting per connection and ignores a change to it inside a transaction, so
    // it is set here, before the first one.
    db.exec("PRAGMA foreign_keys = ON");
    // The pool works on the same file, so a lock held there makes this connection wait up to five
    // seconds instead of failing at once.
    db.setBusyTimeout(5000);
    RecipeDto recipe {};
    recipe.name = "Bench";
    recipe.default_unit_of_measure_id = 1;
    for (auto const food_id : best_stocked_foods(*pool))
        recipe.components.push_back({ .food_id = food_id, .quantity = kPerUnit, .unit_of_measure_id = 1 });
    auto const user_id = db.execAndGet("SELECT id FROM users ORDER BY id LIMIT 1").getInt64();
    // The setting is stored as text, hence the cast. The synthetic dataset writes it as 1; a given
    // database brings its own.
    auto const company_id
        = db.execAndGet("SELECT CAST(value AS INTEGER) FROM configurations WHERE key = 'company_id'").getInt64();
    auto const recipe_id = must(own_food_service::create_recipe(*pool, recipe, user_id), "create_recipe").id;
    std::printf("lots %lld, foods %lld, recipe of %zu ingredients\n",
                static_cast<long long>(db.execAndGet("SELECT COUNT(*) FROM lots").getInt64()),
                static_cast<long long>(db.execAndGet("SELECT COUNT(*) FROM foods").getInt64()),
                recipe.components.size());

    // 0.6 per unit times 20 units takes 12 from each food: two or three lots.
    ProductionRequestDto request { .recipe_id = recipe_id,
                                   .food_type = "alimento",
                                   .food_name = "",
                                   .quantity = kRunQuantity,
                                   .unit_of_measure_id = 1,
                                   .production_date = "2025-03-01",
                                   .expiration_date = "2025-03-10",
                                   .status_id = 1,
                                   .storage_unit_id = 0,
                                   .manual_lot_selection = false,
                                   .selected_lots = {},
                                   .lot_number = {},
                                   .expired_lots_confirmed = {} };
    // These rounds take 60 * 12 = 720 units of each food, half of what was checked; the
    // hand-written runs that follow take the other half.
    report("production run (service)",
           [&] { (void)must(own_food_service::execute_production(*pool, request, user_id, company_id), "run"); });
    // Counts on across the rounds, from 1 to 60, to keep the identifiers written by best_run
    // distinct.
    int round = 0;
    report("production run (best SQL)", [&] { best_run(db, recipe_id, request.quantity, ++round); });

    // The quantity is a literal here and in the SQL below; the two must stay equal for the times
    // to be comparable.
    report("requirements (service)", [&] {
        (void)must(own_food_service::calculate_production_requirements(*pool, recipe_id, 20), "requirements");
    });
    // Prepared once outside the closure, so the rounds time binding and stepping but not the
    // parsing of the SQL. best_run, by contrast, prepares its statements inside the timed work.
    SQLite::Statement requirements(db, kBestRequirementsSql);
    report("requirements (best SQL)", [&] {
        requirements.bind(1, 20.0);
        requirements.bind(2, recipe_id);
        step_through(requirements);
    });

    report("available ingredients (service)",
           [&] { (void)must(own_food_service::get_available_ingredients(*pool), "ingredients"); });
    SQLite::Statement ingredients(db, kBestIngredientsSql);
    // The first ten characters are the date, compared as text with the expiration dates, where the
    // order of the text is the order of the days. Taking it once keeps all the rounds on the same
    // day, even past midnight.
    auto const today = local_time::timestamp().substr(0, 10);
    report("available ingredients (one statement)", [&] {
        // The statement has three placeholders for the same day: for the count of unexpired lots,
        // for their quantity and for the nearest expiry.
        for (int i = 1; i <= 3; ++i)
            ingredients.bind(i, today);
        step_through(ingredients);
    });
    SQLite::Statement lot_scan(db, kLotScanSql);
    report("available ingredients (lot scan alone)", [&] { step_through(lot_scan); });

    // Done only now so that the additional lots and foods do not enter the timings above.
    fill_batches(db, 5000);
    std::printf("production batches %lld\n",
                static_cast<long long>(db.execAndGet("SELECT COUNT(*) FROM production_batches").getInt64()));
    report("production history (service)",
           [&] { read_rows(own_food_service::list_production_batches(*pool), "history"); });
    // The movement is a left join, so a batch without an output movement still appears, with a
    // null quantity.
    SQLite::Statement history(db,
                              "SELECT pb.id, pb.batch_code, pb.output_lot_id, l.number, pb.production_date, f.id, "
                              "f.name, f.gtin, im.quantity, l.expiration_date, um.symbol, pb.notes, pb.created_at "
                              "FROM production_batches pb JOIN lots l ON l.id = pb.output_lot_id "
                              "JOIN foods f ON f.id = l.food_id LEFT JOIN inventory_movements im "
                              "ON im.lot_id = l.id AND im.movement_type = 'production_output' "
                              "LEFT JOIN units_of_measure um ON um.id = l.unit_of_measure_id "
                              "ORDER BY pb.created_at DESC");
    report("production history (best SQL)", [&] { step_through(history); });
    // Runs the same statement as the line before, so the difference between the two is the cost of
    // copying the values out.
    report("production history (SQL + values read)", [&] { (void)drain_values(history); });

    report("production warehouse (service)",
           [&] { (void)must(own_food_service::get_production_warehouse(*pool), "warehouse"); });
    // The inner query works out each lot's balance once, and the outer one uses it for both the
    // total and the expiry. The count includes used-up lots, while the nearest expiry looks only
    // at lots with something left and is null when there are none.
    SQLite::Statement warehouse(db,
                                "SELECT l.food_id, COUNT(*), TOTAL(b), MIN(CASE WHEN b > 0 THEN l.expiration_date END) "
                                "FROM (SELECT l.food_id, l.expiration_date, " LOT_BALANCE " AS b FROM lots l "
                                "WHERE l.lot_type = 'internal') l GROUP BY l.food_id");
    report("production warehouse (best SQL)", [&] { step_through(warehouse); });

    // The lot of the first batch that fill_batches wrote. Its index 0 is even, so it has two
    // movements, the output of 10 and the sale of 3.
    auto const busy_lot = db.execAndGet("SELECT id FROM lots WHERE number = 'LP0000000'").getInt64();
    report("lot movements (service)",
           [&] { (void)must(own_food_service::get_production_lot_movements(*pool, busy_lot), "movements"); });
    SQLite::Statement movements(db,
                                "SELECT im.id, im.movement_type, im.quantity FROM inventory_movements im "
                                "WHERE im.lot_id = ? ORDER BY im.movement_date, im.id");
    report("lot movements (best SQL)", [&] {
        movements.bind(1, busy_lot);
        step_through(movements);
    });

    pool->close();
    fs::remove_all(scratch.folder);
    return 0;
}
