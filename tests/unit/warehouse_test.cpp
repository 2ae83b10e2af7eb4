/*
 * Loads one fixed ledger of foods, lots and movements and checks what the warehouse answers from
 * it: the summary per food, the window with filters and a count, and the detail per GTIN, asked
 * through commands and over HTTP. Other tests change movements and lots with plain SQL, or set the
 * stored tables back to an older state, and then compare the kept totals with sums taken afresh.
 * The fixture's helpers render totals as one line of text, so a difference in the last bit of a
 * sum shows as a different string. Each test loads the ledger itself, and the expected figures
 * rest on its rows.
 */
#include "db/migrations.hpp"
#include "support/lan_route_test.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>

namespace quorbel {
namespace {

using commands::Json;
using Verb = testing::http::verb;

// Flour (GTIN 8001) was bought in lots A-1 and A-2. A second food shares the name Farina and the GTIN
// under another producer. Sugar has no producer on record. Bread lot L1 was
// made here from flour and is never shown.
constexpr char const* kLedger = R"sql(
INSERT INTO units_of_measure (id, code, name, symbol, unit_type) VALUES (100, 'kgx', 'Chilogrammo', 'kg', 'weight');
INSERT INTO companies (id, company_type, legal_name, created_by) VALUES
    (100, 'supplier', 'Molino Rossi', 1), (101, 'manufacturer', 'Pastificio', 1), (102, 'manufacturer', 'Altro', 1),
    (103, 'supplier', 'Mulino Verdi', 1);
INSERT INTO foods (id, food_uuid, gtin, name, default_unit_of_measure_id, category_id, producer_id, country, created_by)
    VALUES (100, 'f1', '8001', 'Farina', 100, 1, 101, 'IT', 1), (101, 'f2', '8001', 'Farina', 100, 1, 102, 'IT', 1),
           (102, 'f3', '', 'Zucchero', 100, 1, 999, 'IT', 1), (103, 'f4', '', 'Sale', 100, 1, 101, 'IT', 1);
INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, unit_of_measure_id,
                  status_id, created_by) VALUES
    (100, 'u1', 100, 'A-1', 100, 'incoming', '', 100, 1, 1), (101, 'u2', 103, 'A-2', 100, 'incoming', '', 100, 1, 1),
    (102, 'u3', 100, 'F-1', 101, 'incoming', '', 100, 1, 1), (103, 'u4', 100, 'Z-1', 102, 'incoming', '', 100, 1, 1),
    (104, 'u5', 100, 'L1', 100, 'internal', '', 100, 1, 1), (105, 'u6', 100, 'S-1', 103, 'incoming', '', 100, 1, 1);
INSERT INTO inventory_movements (id, lot_id, movement_type, quantity, unit_of_measure_id, movement_date, origin_id,
                                 origin_kind, created_by, updated_at, updated_by) VALUES
    (1, 100, 'incoming', 10, 100, '2029-01-01 08:00:00', 1, 'delivery_document', 1, '', 1),
    (2, 100, 'sale', 3, 100, '2029-01-03 08:00:00', 1, 'sale', 1, '', 1),
    (3, 100, 'waste', 2, 100, '2029-01-03 08:00:00', 1, 'recall', 1, '', 1),
    (4, 101, 'incoming', 4, 100, '2029-01-02 08:00:00', 2, 'delivery_document', 1, '', 1),
    (5, 101, 'production_output', 1, 100, '2029-01-02 09:00:00', 2, 'production_batch', 1, '', 1),
    (6, 102, 'incoming', 7, 100, '2029-01-04 08:00:00', 3, 'delivery_document', 1, '', 1),
    (7, 103, 'incoming', 9, 100, '2029-01-04 08:00:00', 4, 'delivery_document', 1, '', 1),
    (8, 104, 'production_output', 5, 100, '2029-01-05 08:00:00', 5, 'production_batch', 1, '', 1),
    (9, 105, 'incoming', 1, 100, '2029-01-04 08:00:00', 5, 'delivery_document', 1, '', 1);
)sql";

// Compares tables as text. Each helper folds a result set into a single string in a fixed form, so
// two sources are equal when their strings are, and a failed check prints both sides in full.
class WarehouseTest : public testing::LanRouteTest {
protected:
    // "food/lot/type:in/out/change" of every kept row, to the last bit: from
    // the kept table, or afresh from the lots' own totals.
    std::string kept_lot_totals(std::string_view rows) const
    {
        // Seventeen significant digits tell any two doubles apart, and the ! flag keeps a decimal
        // point, so 14 is written 14.0. The inner ORDER BY goes by column position, so whatever is
        // named in rows must begin with the columns to sort by. With no rows group_concat gives
        // NULL, which COALESCE turns into an empty string. The name is pasted into the SQL as it
        // stands.
        return query_text(
            fmt::format("SELECT COALESCE(group_concat(food_id || '/' || lot_id || '/' || movement_type || ':' "
                        "|| printf('%!.17g', quantity_in) || '/' || printf('%!.17g', quantity_out) || '/' "
                        "|| printf('%!.17g', available_change), ' '), '') FROM (SELECT * FROM {} ORDER BY 1, 2, 3)",
                        rows));
    }

    // "food:in/out/available" of every food as the warehouse keeps it, or as
    // its kept lot rows add up, to the last bit.
    std::string food_totals(std::string_view rows = "SELECT * FROM warehouse_food_totals ORDER BY food_id") const
    {
        // Here rows is a whole SELECT, pasted in as a subquery, not a table name. It must supply
        // food_id, quantity_in, quantity_out and quantity_available under those names, and the
        // order of the text comes from it.
        return query_text(fmt::format(
            "SELECT COALESCE(group_concat(food_id || ':' || printf('%!.17g', quantity_in) || '/' "
            "|| printf('%!.17g', quantity_out) || '/' || printf('%!.17g', quantity_available), ' '), '') FROM ({})",
            rows));
    }
    std::string summed_lot_rows() const
    {
        // Renames the sums to the columns food_totals reads, so both texts have one form. TOTAL
        // gives a real even where SUM would give an integer.
        return food_totals("SELECT food_id, TOTAL(quantity_in) AS quantity_in, TOTAL(quantity_out) AS quantity_out, "
                           "TOTAL(available_change) AS quantity_available FROM warehouse_lot_totals GROUP BY food_id");
    }

    // The same, summed afresh from the per-lot totals of every bought lot, in
    // the order the warehouse adds them: by lot, each lot's totals by type.
    std::string recomputed_food_totals() const
    {
        // Floating-point sums depend on the order of adding, so a running window fixes that order
        // instead of leaving it to a GROUP BY. The last row of a food holds its full sum, and
        // numbering the rows backwards makes that row number 1. For food 100 in the ledger the
        // available figure runs 10, 7, 5, 9, 8: incoming 10, sale 3 and waste 2 of lot 100, then
        // incoming 4 and production_output 1 of lot 101. A type in neither list is subtracted from
        // available but counted neither in nor out.
        return query_text(
            "SELECT COALESCE(group_concat(food_id || ':' || printf('%!.17g', quantity_in) || '/' "
            "|| printf('%!.17g', quantity_out) || '/' || printf('%!.17g', quantity_available), ' '), '') FROM ("
            "SELECT * FROM (SELECT l.food_id, "
            "TOTAL(IIF(t.movement_type IN ('incoming', 'return', 'adjustment'), t.quantity, 0.0)) OVER running "
            "AS quantity_in, "
            "TOTAL(IIF(t.movement_type IN ('sale', 'production_input', 'waste'), t.quantity, 0.0)) OVER running "
            "AS quantity_out, "
            "TOTAL(IIF(t.movement_type IN ('incoming', 'return', 'adjustment'), t.quantity, -t.quantity)) "
            "OVER running AS quantity_available, "
            "ROW_NUMBER() OVER (PARTITION BY l.food_id ORDER BY l.id DESC, t.movement_type DESC) AS from_last "
            "FROM lots l JOIN lot_movement_totals t ON t.lot_id = l.id WHERE l.lot_type = 'incoming' "
            "WINDOW running AS (PARTITION BY l.food_id ORDER BY l.id, t.movement_type ROWS UNBOUNDED PRECEDING)) "
            "WHERE from_last = 1 ORDER BY food_id)");
    }

    // "lot type quantity" of each movement of a detail.
    static std::vector<std::string> movements(Json const& rows)
    {
        // Keeps the order of the reply, since the detail test checks that order too. dump() writes
        // a real as 7.0 where an integer would be 7, so the expected texts also pin the kind of
        // number.
        std::vector<std::string> lines;
        for (auto const& row : rows)
            lines.push_back(row["lot_number"].get<std::string>() + " " + row["movement_type"].get<std::string>() + " "
                            + row["quantity"].dump());
        return lines;
    }
};

// The same command is asked before and after the ledger is loaded, so both the empty answer and
// the sums are pinned. Flour comes to 10 + 4 = 14 in, 3 + 2 = 5 out, and 14 - 5 - 1 = 8 available.
TEST_F(WarehouseTest, SummarySumsTheIncomingLotsOfEachFood)
{
    // Without any lots the answer is an empty array, not null and not an error.
    EXPECT_EQ(ok("get_warehouse_situation"), Json::array());
    // Lot L1 is recorded under food 100 as well, with a production_output of 5. If the lot type
    // were ignored, flour would show 3 available instead of 8.
    execute_sql(kLedger);

    // A production output on a bought lot lowers what is available and counts
    // neither in nor out; sugar's producer is unknown, so sugar is not listed.
    EXPECT_EQ(ok("get_warehouse_situation"), Json::parse(R"([
        {"food_id":100,"gtin":"8001","food_name":"Farina","producer_id":101,"producer_name":"Pastificio",
         "quantity_in":14.0,"quantity_out":5.0,"quantity_available":8.0},
        {"food_id":101,"gtin":"8001","food_name":"Farina","producer_id":102,"producer_name":"Altro",
         "quantity_in":7.0,"quantity_out":0.0,"quantity_available":7.0},
        {"food_id":103,"gtin":"","food_name":"Sale","producer_id":101,"producer_name":"Pastificio",
         "quantity_in":1.0,"quantity_out":0.0,"quantity_available":1.0}])"));
}

// The supplier filter picks foods, not lots: a food bought from that
// supplier keeps the sums of all its lots. The name is matched exactly.
TEST_F(WarehouseTest, SummaryOfOneSupplierKeepsTheFoodsItDelivered)
{
    execute_sql(kLedger);
    // Collects the ids as they come, so the comparisons below check the order of the foods as well
    // as the choice.
    auto const foods = [&](Json arguments) {
        std::vector<std::int64_t> ids;
        for (auto const& row : ok("get_warehouse_situation", std::move(arguments)))
            ids.push_back(row["food_id"].get<std::int64_t>());
        return ids;
    };
    using Ids = std::vector<std::int64_t>;
    // Only lot A-2 came from this supplier, and it is a lot of food 100.
    EXPECT_EQ(foods({ { "supplier", "Mulino Verdi" } }), (Ids { 100 }));
    // Spaces around the name are dropped. This supplier also delivered sugar, food 102, which
    // stays out because its producer 999 is not among the companies.
    EXPECT_EQ(foods({ { "supplier", " Molino Rossi " } }), (Ids { 100, 101, 103 }));
    // A difference in case alone finds nothing.
    EXPECT_EQ(foods({ { "supplier", "mulino verdi" } }), Ids {});
    // An empty name, like the null below, means no filter rather than a supplier without a name.
    EXPECT_EQ(foods({ { "supplier", "" } }), (Ids { 100, 101, 103 }));
    EXPECT_EQ(foods({ { "supplier", nullptr } }), (Ids { 100, 101, 103 }));
    // The filtered row still counts lot A-1 from the other supplier: 14 in, where A-2 alone would
    // give 4.
    EXPECT_EQ(ok("get_warehouse_situation", { { "supplier", "Mulino Verdi" } })[0], ok("get_warehouse_situation")[0]);
    // Over HTTP the supplier arrives percent-encoded, so this also shows that %20 is decoded
    // before the name is matched.
    expect_replies({
        { Verb::get, "/api/warehouse?supplier=Mulino%20Verdi", std::nullopt, 200,
          R"([{"food_id":100,"gtin":"8001","food_name":"Farina","producer_id":101,"producer_name":"Pastificio",)"
          R"("quantity_in":14.0,"quantity_out":5.0,"quantity_available":8.0}])" },
    });
}

// A window sums only its own foods, yet each row is the whole summary's row.
TEST_F(WarehouseTest, AWindowListsTheMatchingFoodsByNameWithTheirCount)
{
    execute_sql(kLedger);
    using Ids = std::vector<std::int64_t>;
    // The total counts the foods that match, not the rows returned, so it can exceed the number of
    // ids.
    struct Case {
        Json arguments;
        Ids ids;
        std::int64_t total;
    };
    // Foods of one name come in order of id, so 100 stands before 101, and Sale follows Farina. A
    // search ignores case and looks at the food's name, the GTIN and the producer's name: pastif
    // finds foods 100 and 103 through Pastificio. The percent sign is taken literally and finds
    // nothing. A producer is matched exactly after trimming, filters given together must all hold,
    // and empty ones are ignored.
    Case const cases[] = {
        { { { "limit", 2 } }, { 100, 101 }, 3 },
        { { { "limit", 2 }, { "offset", 2 } }, { 103 }, 3 },
        { { { "limit", 1 }, { "search", "farina" } }, { 100 }, 2 },
        { { { "limit", 10 }, { "search", "8001" } }, { 100, 101 }, 2 },
        { { { "limit", 10 }, { "search", "pastif" } }, { 100, 103 }, 2 },
        { { { "limit", 10 }, { "search", "%" } }, {}, 0 },
        { { { "limit", 10 }, { "search", "zucchero" } }, {}, 0 },
        { { { "limit", 10 }, { "producer", "Altro" } }, { 101 }, 1 },
        { { { "limit", 10 }, { "producer", " Pastificio " }, { "search", "sale" } }, { 103 }, 1 },
        { { { "limit", 10 }, { "producer", "pastificio" } }, {}, 0 },
        { { { "limit", 10 }, { "supplier", "Mulino Verdi" } }, { 100 }, 1 },
        { { { "limit", 10 }, { "supplier", "Mulino Verdi" }, { "search", "sale" } }, {}, 0 },
        { { { "limit", 10 }, { "supplier", "" }, { "producer", "" }, { "search", "" } }, { 100, 101, 103 }, 3 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.arguments.dump());
        // With a limit the reply is an object with rows and total; without one it is a bare array,
        // as the comparison after the loop relies on.
        auto const answer = ok("get_warehouse_situation", c.arguments);
        Ids ids;
        for (auto const& row : answer["rows"])
            ids.push_back(row["food_id"].get<std::int64_t>());
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(answer["total"], Json(c.total));
    }
    // The limit of 10 exceeds the three listed foods, so the window must return the same rows,
    // with the same figures, as the plain call.
    EXPECT_EQ(ok("get_warehouse_situation", { { "limit", 10 } })["rows"], ok("get_warehouse_situation"));
    expect_replies({
        { Verb::get, "/api/warehouse?limit=1&search=sale", std::nullopt, 200,
          R"({"rows":[{"food_id":103,"gtin":"","food_name":"Sale","producer_id":101,"producer_name":"Pastificio",)"
          R"("quantity_in":1.0,"quantity_out":0.0,"quantity_available":1.0}],"total":1})" },
    });
}

// Every change of a movement or of a bought lot leaves the kept rows equal to
// the lots' own totals, and each food's figures equal to what its lots' totals
// add up to, to the last bit.
TEST_F(WarehouseTest, KeptLotTotalsFollowEveryChangeOfTheMovementsAndTheLots)
{
    execute_sql(kLedger);
    // The quantity is passed as text and goes into the SQL unchanged, so 0.1 is read by SQLite
    // itself and takes no detour through formatting a double. The origin is the same whatever the
    // type.
    auto const movement = [&](std::int64_t lot_id, char const* type, char const* quantity) {
        execute_sql(fmt::format("INSERT INTO inventory_movements (lot_id, movement_type, quantity, unit_of_measure_id, "
                                "movement_date, origin_id, origin_kind, created_by, updated_at, updated_by) VALUES "
                                "({}, '{}', {}, 100, '2029-02-01 08:00:00', 9, 'sale', 1, '', 1)",
                                lot_id, type, quantity));
    };
    // One change and the food figures expected after it. Steps run on the same database one after
    // another, so the figures include the changes before: moving, removing or inserting a step
    // alters those that follow.
    struct Step {
        char const* label;
        std::function<void()> change;
        char const* totals;
    };
    // The deltas can be followed by hand. Turning the waste of 2 into a return takes food 100 from
    // 15 to 17 in and from 2.3 to 0.3 out, and raises available by 4, from 11.7 to 15.7. Moving
    // lot 101 to food 103 takes along its return of 0.2 and its production_output of 1, so food
    // 103 has 1.2 in and 0.2 available. A food whose last bought lot goes away loses its row
    // instead of staying at zero. Sugar is kept here, although the summary does not list it.
    std::vector<Step> const steps {
        { "as recorded", [] {}, "100:14.0/5.0/8.0 101:7.0/0.0/7.0 102:9.0/0.0/9.0 103:1.0/0.0/1.0" },
        { "movements of a tenth and two",
          [&] {
              // These amounts have no exact binary form, so the order of adding shows. Taken by
              // lot and then by type, 0.7 + 10.1 lands just below 10.8, and adding 4 and 0.2 ends
              // at 14.999999999999998 instead of 15.
              movement(100, "incoming", "0.1");
              movement(101, "return", "0.2");
              movement(100, "adjustment", "0.7");
          },
          "100:14.999999999999998/5.0/8.9999999999999982 101:7.0/0.0/7.0 102:9.0/0.0/9.0 103:1.0/0.0/1.0" },
        { "a quantity changed", [&] { execute_sql("UPDATE inventory_movements SET quantity = 0.3 WHERE id = 2"); },
          "100:14.999999999999998/2.2999999999999998/11.699999999999998 101:7.0/0.0/7.0 102:9.0/0.0/9.0 "
          "103:1.0/0.0/1.0" },
        { "a type changed",
          [&] { execute_sql("UPDATE inventory_movements SET movement_type = 'return' WHERE id = 3"); },
          "100:16.999999999999996/0.29999999999999999/15.699999999999999 101:7.0/0.0/7.0 102:9.0/0.0/9.0 "
          "103:1.0/0.0/1.0" },
        { "a movement moved to a lot of another food",
          [&] { execute_sql("UPDATE inventory_movements SET lot_id = 102 WHERE id = 4"); },
          "100:12.999999999999998/0.29999999999999999/11.699999999999998 101:11.0/0.0/11.0 102:9.0/0.0/9.0 "
          "103:1.0/0.0/1.0" },
        { "a movement deleted", [&] { execute_sql("DELETE FROM inventory_movements WHERE id = 1"); },
          "100:3.0/0.29999999999999999/1.7 101:11.0/0.0/11.0 102:9.0/0.0/9.0 103:1.0/0.0/1.0" },
        { "a lot moved to another food", [&] { execute_sql("UPDATE lots SET food_id = 103 WHERE id = 101"); },
          "100:2.7999999999999998/0.29999999999999999/2.5 101:11.0/0.0/11.0 102:9.0/0.0/9.0 "
          "103:1.2/0.0/0.19999999999999996" },
        { "a bought lot taken for one made here",
          [&] { execute_sql("UPDATE lots SET lot_type = 'internal' WHERE id = 102"); },
          "100:2.7999999999999998/0.29999999999999999/2.5 102:9.0/0.0/9.0 103:1.2/0.0/0.19999999999999996" },
        { "and back", [&] { execute_sql("UPDATE lots SET lot_type = 'incoming' WHERE id = 102"); },
          "100:2.7999999999999998/0.29999999999999999/2.5 101:11.0/0.0/11.0 102:9.0/0.0/9.0 "
          "103:1.2/0.0/0.19999999999999996" },
        { "a lot deleted", [&] { execute_sql("DELETE FROM lots WHERE id = 103"); },
          "100:2.7999999999999998/0.29999999999999999/2.5 101:11.0/0.0/11.0 103:1.2/0.0/0.19999999999999996" },
        { "a lot's total rewritten in place",
          [&] { execute_sql("UPDATE lot_movement_totals SET quantity = 0.4 WHERE lot_id = 105"); },
          "100:2.7999999999999998/0.29999999999999999/2.5 101:11.0/0.0/11.0 "
          "103:0.60000000000000009/0.0/-0.40000000000000002" },
    };
    // Four comparisons after each change: the kept lot rows against the fresh ones, the kept food
    // figures against the literal, the lot rows added up against the same literal, and the food
    // figures against the fresh sum. The literal catches a mistake that the kept and the fresh
    // side might share. A failed check does not stop the loop, and the label names the step.
    for (auto const& step : steps) {
        step.change();
        EXPECT_EQ(kept_lot_totals("warehouse_lot_totals"), kept_lot_totals("warehouse_lot_totals_by_rows"))
            << step.label;
        EXPECT_EQ(food_totals(), step.totals) << step.label;
        EXPECT_EQ(summed_lot_rows(), step.totals) << step.label;
        EXPECT_EQ(food_totals(), recomputed_food_totals()) << step.label;
    }
}

// A file made before the template kept the warehouse's lot totals, or that
// keeps them in an earlier shape, or keeps them but not the foods' totals,
// gets them filled from its lots when it is upgraded.
TEST_F(WarehouseTest, AnOlderFileGetsItsWarehouseLotTotalsFilled)
{
    execute_sql(kLedger);
    // Taken while the tables are intact, as the measure for what each upgrade must restore.
    auto const kept = kept_lot_totals("warehouse_lot_totals");
    // The elements are built as std::string so that the second can be joined with + and the list
    // has one type. That second state leaves a table of two columns holding a row for food 999, so
    // an upgrade that kept the old table or its rows would fail the comparison below. Each round
    // starts from the database the previous upgrade left.
    for (std::string const earlier : { std::string(testing::kWithoutWarehouseLotTotals),
                                       std::string(testing::kWithoutWarehouseLotTotals)
                                           + "; CREATE TABLE warehouse_lot_totals (food_id INTEGER, quantity_in REAL); "
                                             "INSERT INTO warehouse_lot_totals VALUES (999, 1.0)",
                                       std::string(testing::kWithoutWarehouseFoodTotals) }) {
        SCOPED_TRACE(earlier);
        execute_sql(earlier);
        // Acquired anew in each round and given back at its end.
        auto connection = pool().acquire();
        ASSERT_TRUE(connection) << connection.error().debug();
        // An upgrade that failed ends the test here, since comparing the totals afterwards would
        // tell nothing more.
        ASSERT_TRUE(db::migrations::upgrade_schema(**connection, db::migrations::kSchemaVersion));
        EXPECT_EQ(kept_lot_totals("warehouse_lot_totals"), kept);
        EXPECT_EQ(food_totals(), recomputed_food_totals());
    }
}

// GTIN 8001 belongs to foods 100 and 101, so the list mixes the lots of both producers: F-1 is of
// food 101, A-1 and A-2 are of food 100.
TEST_F(WarehouseTest, DetailListsTheMovementsOfEveryFoodWithTheGtinNewestFirst)
{
    execute_sql(kLedger);
    // Movements of one date by reverse order of recording; the made lot is left out.
    EXPECT_EQ(movements(ok("get_warehouse_detail", { { "gtin", "8001" } })),
              (std::vector<std::string> { "F-1 incoming 7.0", "A-1 waste 2.0", "A-1 sale 3.0",
                                          "A-2 production_output 1.0", "A-2 incoming 4.0", "A-1 incoming 10.0" }));
    // The first row is checked in full, because the text lines above leave out the lot id, the
    // supplier and the date.
    EXPECT_EQ(ok("get_warehouse_detail", { { "gtin", "8001" } })[0],
              Json::parse(R"({"lot_id":102,"lot_number":"F-1","supplier_id":100,"supplier_name":"Molino Rossi",
                  "movement_type":"incoming","quantity":7.0,"movement_date":"2029-01-04 08:00:00"})"));
    // Sugar and salt both have no GTIN: neither opens the other's movements.
    EXPECT_EQ(ok("get_warehouse_detail", { { "gtin", "" } }), Json::array());
    EXPECT_EQ(ok("get_warehouse_detail", { { "gtin", "  " } }), Json::array());
    // Unlike the supplier filter of the summary, the GTIN is not trimmed: one leading space and
    // nothing is found.
    EXPECT_EQ(ok("get_warehouse_detail", { { "gtin", " 8001" } }), Json::array());
    // A missing gtin is refused, while an empty one is answered with an empty list.
    EXPECT_EQ(refused("get_warehouse_detail"),
              Json("invalid args `gtin` for command `get_warehouse_detail`: "
                   "command get_warehouse_detail missing required key gtin"));
}

// The figures are pinned by the tests above, so here the expected bodies are mostly fragments,
// enough to tell which view answered.
TEST_F(WarehouseTest, RoutesServeTheSameViews)
{
    execute_sql(kLedger);
    // An empty gtin gives 200 with an empty list, and leaving the parameter out gives 400. The
    // last entry asks for the same path as the first and differs in its closing false, for which
    // access is denied with 401.
    expect_replies({
        { Verb::get, "/api/warehouse", std::nullopt, 200, R"([{"food_id":100,"gtin":"8001",)" },
        { Verb::get, "/api/warehouse/detail?gtin=8001", std::nullopt, 200, R"([{"lot_id":102,)" },
        { Verb::get, "/api/warehouse/detail?gtin=", std::nullopt, 200, "[]" },
        { Verb::get, "/api/warehouse/detail", std::nullopt, 400, "Failed to deserialize query string" },
        { Verb::get, "/api/warehouse", std::nullopt, 401, "Accesso non autorizzato", false },
    });
}

} // namespace
} // namespace quorbel
