/*
 * Checks where lots went and what they were made from, first against the repository, then through
 * the commands, then over HTTP. One small graph of lots, batches and components is loaded by SQL
 * before a test adds its own rows, so the expected ids, depths and orders below can be worked out
 * by hand from that graph. The lineage walk yields pairs of lot id and depth; the trace commands
 * turn them into nodes with names, dates, status and sales. The pick lists offer lots to start
 * from, whole or in windows ranked by a search text. The route tests load the same graph
 * themselves and compare the HTTP answers with those lists, down to the bytes for a long one.
 */
#include "db/search_functions.hpp"
#include "repositories/lot_lineage_repository.hpp"
#include "support/asset_test.hpp"
#include "support/route_test.hpp"
#include "web/piecewise_body.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace quorbel {
namespace {

using commands::Json;
using lot_lineage_repository::LineageLot;

// Lots 1 (flour) and 2 (milk) are bought. Batch 1 makes dough 3 from flour,
// twice, and milk; batch 2 makes bread 4 from dough and flour again, so
// flour reaches bread along two paths; batch 3 makes rusks 5 from bread.
// Bread is a component of hamper 6. Lots 7 and 8 are each other's component
// (a cycle only bad data can make), and rusks are a component of 7.
constexpr char const* kGraph = R"sql(
INSERT INTO companies (id, company_type, legal_name, created_by) VALUES
    (10, 'supplier', 'alfa srl', 1), (11, 'supplier', 'Zeta spa', 1), (12, 'customer', 'Bar Centrale', 1),
    (13, 'internal', 'Forno Nostro', 1), (14, 'producer', 'Solo Produttore', 1);
INSERT INTO foods (id, gtin, name, default_unit_of_measure_id, category_id, producer_id, country, created_by) VALUES
    (1, '1', 'Farina', 1, 1, 14, 'IT', 1), (2, '2', 'Latte', 1, 1, 14, 'IT', 1), (3, '3', 'Impasto', 1, 3, 13, 'IT', 1),
    (4, '4', 'Pane', 1, 2, 13, 'IT', 1), (5, '5', 'Fette', 1, 2, 13, 'IT', 1), (6, '6', 'Cesto', 1, 2, 13, 'IT', 1);
INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, production_date, expiration_date,
                  unit_of_measure_id, status_id, created_by) VALUES
    (1, 'u1', 11, 'F-01', 1, 'incoming', NULL, '2026-09-01', 1, 1, 1),
    (2, 'u2', 10, 'M-01', 2, 'incoming', NULL, '2026-04-01', 1, 1, 1),
    (3, 'u3', 99, 'L3', 3, 'internal', '2026-03-01', '2026-03-04', 1, 3, 1),
    (4, 'u4', 13, 'L4', 4, 'internal', '2026-03-02', '', 1, 1, 1),
    (5, 'u5', 13, 'L5', 5, 'internal', '2026-03-03', '2026-06-01', 1, 1, 1),
    (6, 'u6', 13, 'L6', 6, 'internal', '2026-03-04', '2026-06-01', 1, 42, 1),
    (7, 'u7', 13, 'L7', 6, 'internal', NULL, '', 1, 1, 1),
    (8, 'u8', 13, 'L8', 6, 'internal', NULL, '', 1, 1, 1),
    (9, 'u9', 14, 'X-01', 1, 'internal', NULL, '', 1, 1, 1);
INSERT INTO production_batches (id, batch_code, output_lot_id, production_date) VALUES
    (1, 'B1', 3, '2026-03-01'), (2, 'B2', 4, '2026-03-02'), (3, 'B3', 5, '2026-03-03'), (4, 'B4', 5, '2026-03-03');
INSERT INTO production_batch_ingredients (production_batch_id, source_lot_id, quantity) VALUES
    (1, 1, 5), (1, 1, 2), (1, 2, 1), (2, 3, 7), (2, 1, 1), (3, 4, 3);
INSERT INTO lot_components (parent_lot_id, component_lot_id) VALUES (6, 4), (8, 7), (7, 8), (7, 5);
)sql";

// Rows added to the graph shift expected results in many tests here: an internal lot that is the
// output of a batch, for instance, changes the pick lists' counts and what counts as newest. Tests
// that need more lots insert them themselves, with ids from 20 up, so that they are newer than the
// graph's nine.
class TraceabilityTest : public testing::AssetTest {
protected:
    void SetUp() override
    {
        // An override replaces the base method, so the base has to be called by hand, and before
        // the graph is inserted.
        AssetTest::SetUp();
        execute_sql(kGraph);
    }

    // Calls the repository directly on a pooled connection, without the lookup of names that the
    // commands add. That is why a lot without a row can still give a result here while the trace
    // commands refuse it. A failed walk is recorded and gives an empty list, which cannot pass for
    // a right answer, since the expected lists all hold at least the starting lot.
    std::vector<LineageLot> lineage(bool forward, std::int64_t lot_id)
    {
        auto connection = pool().acquire();
        EXPECT_TRUE(connection);
        auto const lots = forward ? lot_lineage_repository::get_descendant_lots(**connection, lot_id)
                                  : lot_lineage_repository::get_ancestor_lots(**connection, lot_id);
        // The text after the macro is evaluated only when the check fails, so the error is read
        // only when there is one.
        EXPECT_TRUE(lots) << lots.error().debug();
        return lots.value_or(std::vector<LineageLot> {});
    }

    // "lot:depth" of every node of a trace.
    std::vector<std::string> depths(Json const& nodes)
    {
        // Folds a trace into short strings so that one comparison covers the lots, their depths
        // and their order: a root lot 3 followed by lot 4 one step away gives "3:0", "4:1".
        std::vector<std::string> listed;
        for (auto const& node : nodes)
            listed.push_back(node["lot_id"].dump() + ":" + node["depth"].dump());
        return listed;
    }
};

// The walk follows batches and components alike and orders lots by depth, then by id. A lot
// reached by several paths keeps the shortest one, and a lot already reached is not walked again,
// which is what ends the cycle of 7 and 8.
TEST_F(TraceabilityTest, LineageListsEachLotOnceAtItsShortestDepthAndEndsOnCycles)
{
    struct Case {
        char const* label;
        bool forward;
        std::int64_t start;
        std::vector<LineageLot> expected;
    };
    // Forward from 1: batches 1 and 2 both take flour, so 3 and 4 are at depth 1, although 4 is
    // also two steps away through 3. Bread 4 gives 5 and 6 at depth 2, 5 is a component of 7 at
    // depth 3, and 7 of 8 at depth 4; 8 leads back to 7, which is already listed. Backward from 8
    // the same edges are read the other way, down to milk 2 at depth 5. A start without edges, or
    // even without a row, comes back alone at depth 0.
    std::vector<Case> const cases {
        { "flour: bread directly and through the dough, on through the cycle",
          true,
          1,
          { { 1, 0 }, { 3, 1 }, { 4, 1 }, { 5, 2 }, { 6, 2 }, { 7, 3 }, { 8, 4 } } },
        { "dough: one batch used it, whatever the rows",
          true,
          3,
          { { 3, 0 }, { 4, 1 }, { 5, 2 }, { 6, 2 }, { 7, 3 }, { 8, 4 } } },
        { "a lot of the cycle reaches the other one and stops", true, 8, { { 8, 0 }, { 7, 1 } } },
        { "never used", true, 9, { { 9, 0 } } },
        { "no such lot", true, 999, { { 999, 0 } } },
        { "bread back to its ingredients", false, 4, { { 4, 0 }, { 1, 1 }, { 3, 1 }, { 2, 2 } } },
        { "back through the cycle to the bought lots",
          false,
          8,
          { { 8, 0 }, { 7, 1 }, { 5, 2 }, { 4, 3 }, { 1, 4 }, { 3, 4 }, { 2, 5 } } },
    };
    for (auto const& c : cases)
        EXPECT_EQ(lineage(c.forward, c.start), c.expected) << c.label;
}

// A recall walks the descendants inside its own transaction, so the walk
// must see what that transaction wrote before it.
TEST_F(TraceabilityTest, LineageOnAnOpenTransactionSeesItsOwnRows)
{
    // The new batch turns the unused lot 9 into an ingredient of lot 7, which joins the cycle: 9
    // at depth 0, 7 at 1, 8 at 2. Without the two inserts, lot 9 would be alone in its answer, as
    // the case "never used" above shows, so the result proves that the rows were seen.
    auto const reached = db::with_write_transaction(
        pool(), [](db::WriteTransaction& transaction) -> Result<std::vector<LineageLot>> {
            TRY(transaction.execute("INSERT INTO production_batches (id, batch_code, output_lot_id, production_date) "
                                    "VALUES (9, 'B9', 7, '2026-03-05')"));
            TRY(transaction.execute("INSERT INTO production_batch_ingredients (production_batch_id, source_lot_id, "
                                    "quantity) VALUES (9, 9, 1)"));
            // The walk is given the transaction itself instead of a connection from the pool,
            // because its rows are not yet committed at this point.
            return lot_lineage_repository::get_descendant_lots(transaction, 9);
        });
    // Has to stop the test on failure, because the next line reads the value.
    ASSERT_TRUE(reached) << reached.error().debug();
    EXPECT_EQ(*reached, (std::vector<LineageLot> { { 9, 0 }, { 7, 1 }, { 8, 2 } }));
}

// Also pins what a node shows when a row it refers to is absent: a missing supplier gives an empty
// name, while a missing customer or status gives null. None of these fail the trace, unlike a
// missing lot or food.
TEST_F(TraceabilityTest, ForwardTraceCarriesEachLotsDataAndSalesNewestFirst)
{
    // Sale 3 names a customer without a row and holds lot 5 twice; sale 2 has no document number.
    // Sales 2 and 3 share a date, so the order within a day is tested too.
    execute_sql(
        "INSERT INTO sales (id, customer_id, document_number, sale_date) VALUES "
        "(1, 12, 'D-1', '2026-03-01'), (2, 12, NULL, '2026-03-05'), (3, 77, 'D-3', '2026-03-05');"
        "INSERT INTO sale_items (sale_id, lot_id, quantity) VALUES (1, 5, 1.5), (2, 5, 2), (3, 5, 1), (3, 5, 4),"
        " (1, 4, 10)");
    // The nodes come in walk order, so the indexes used below stand for lots: 0 is lot 3, 1 is lot
    // 4, 2 is lot 5, 3 is lot 6 and 4 is lot 7.
    auto const nodes = ok("trace_forward", { { "lotId", 3 } });
    EXPECT_EQ(depths(nodes), (std::vector<std::string> { "3:0", "4:1", "5:2", "6:2", "7:3", "8:4" }));

    // Lot 3 names supplier 99, which has no company row, hence the empty supplier name. Comparing
    // the whole object also catches a field that is added, renamed or dropped.
    EXPECT_EQ(nodes[0], Json::parse(R"({"lot_id":3,"lot_number":"L3","food_name":"Impasto","supplier_name":"",
        "production_date":"2026-03-01","expiration_date":"2026-03-04","depth":0,"is_root":true,"sales":[],
        "status_code":"quarantined"})"));
    // Newest date first, and on 2026-03-05 the higher sale id first, so sale 3 comes before sale
    // 2. The two rows of sale 3 stay apart as 1 and 4 rather than being summed to 5.
    EXPECT_EQ(nodes[2]["sales"], Json::parse(R"([
        {"customer_name":null,"document_number":"D-3","sale_date":"2026-03-05","quantity":1.0},
        {"customer_name":null,"document_number":"D-3","sale_date":"2026-03-05","quantity":4.0},
        {"customer_name":"Bar Centrale","document_number":null,"sale_date":"2026-03-05","quantity":2.0},
        {"customer_name":"Bar Centrale","document_number":"D-1","sale_date":"2026-03-01","quantity":1.5}])"));
    EXPECT_EQ(nodes[1]["sales"].size(), 1U);
    EXPECT_EQ(nodes[1]["supplier_name"], Json("Forno Nostro"));
    EXPECT_FALSE(nodes[1]["is_root"].get<bool>());
    EXPECT_TRUE(nodes[3]["status_code"].is_null()) << "a status id without a row";
    EXPECT_TRUE(nodes[4]["production_date"].is_null());

    // Lots 5 and 4 were both sold above, so their empty sales lists come from the direction of the
    // trace and not from a lack of sales.
    auto const backward = ok("trace_backward", { { "lotId", 5 } });
    EXPECT_EQ(depths(backward), (std::vector<std::string> { "5:0", "4:1", "1:2", "3:2", "2:3" }));
    for (auto const& node : backward)
        EXPECT_EQ(node["sales"], Json::array()) << "a backward trace shows no sales";
}

// A trace with a gap is refused as a whole instead of being returned without the broken lot, so a
// caller cannot take a partial list for a complete one.
TEST_F(TraceabilityTest, ATraceReachingAMissingLotOrFoodFailsWhole)
{
    auto const database_error = message("Si è verificato un errore di lettura nella base di dati");
    // The walk itself answers an unknown start with that lot at depth 0; the refusal comes from
    // the command, which finds no lot to describe.
    EXPECT_EQ(refused("trace_forward", { { "lotId", 999 } }), database_error);
    EXPECT_EQ(refused("trace_backward", { { "lotId", 999 } }), database_error);

    // Lot 5 now points at a food that does not exist. It descends from lot 4, so the forward trace
    // of 4 fails, while the backward trace meets 4, 1, 3 and 2 and still succeeds.
    execute_sql("UPDATE lots SET food_id = 77 WHERE id = 5");
    EXPECT_EQ(refused("trace_forward", { { "lotId", 4 } }), database_error);
    EXPECT_EQ(ok("trace_backward", { { "lotId", 4 } }).size(), 4U) << "the broken lot is not on this side";
    // The user's message is general, so the cause has to reach the log. The text is matched up to
    // the opening parenthesis, which leaves the details of the error free to change.
    EXPECT_NE(log_text().find("[quorbel_lib::commands::traceability_commands][ERROR] Failed to load trace_forward: "
                              "Database("),
              std::string::npos);

    EXPECT_TRUE(refused("trace_forward", { { "lotId", "3" } }).is_string()) << "the bridge refuses a text id";
}

TEST_F(TraceabilityTest, PickLists)
{
    // A second incoming lot for supplier 11, with a higher id but a lower number than lot 1. It
    // shows that the supplier is not repeated and that the whole list is sorted by number and not
    // by age.
    execute_sql(
        "INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, "
        "unit_of_measure_id, status_id, created_by) VALUES (20, 'u20', 11, 'A-00', 2, 'incoming', '', 1, 5, 1)");
    // In byte order the capital Z comes before the small a, so "Zeta spa" precedes "alfa srl".
    // Supplier 14 has just an internal lot, 9, and is left out.
    EXPECT_EQ(ok("get_traceable_suppliers"),
              Json::parse(R"([{"id":11,"name":"Zeta spa"},{"id":10,"name":"alfa srl"}])"))
        << "byte order, each supplier once, only suppliers of incoming lots";
    // A missing production date is null while an empty expiration date stays an empty string; the
    // two are not folded into one.
    EXPECT_EQ(ok("get_supplier_lots", { { "supplierId", 11 } }), Json::parse(R"([
        {"lot_id":20,"lot_number":"A-00","food_name":"Latte","production_date":null,"expiration_date":""},
        {"lot_id":1,"lot_number":"F-01","food_name":"Farina","production_date":null,"expiration_date":"2026-09-01"}])"));
    EXPECT_EQ(ok("get_supplier_lots", { { "supplierId", 14 } }), Json::array());

    // Lots 6 to 9 are internal as well, but no batch has them as output, so they are not listed.
    // Lot 5 is the output of batches 3 and 4, and a plain join to the batches would list it twice.
    std::vector<std::int64_t> internal;
    for (auto const& lot : ok("get_internal_lots"))
        internal.push_back(lot["lot_id"].get<std::int64_t>());
    EXPECT_EQ(internal, (std::vector<std::int64_t> { 3, 4, 5 })) << "a lot of two batches is listed once";
}

// Lot numbers of a pick list's answer, in order.
std::vector<std::string> numbers(Json const& lots)
{
    std::vector<std::string> listed;
    for (auto const& lot : lots)
        listed.push_back(lot["lot_number"].get<std::string>());
    return listed;
}

// Pick lists with a `limit` suggest while the user types: a few lots, newest
// first, whose number contains the text; the number typed in full comes
// first however many newer lots contain it.
TEST_F(TraceabilityTest, PickListsSuggestAFewLotsMatchingWhatIsTyped)
{
    // Newest means highest id, so the made lots run 23, 22, 21, 5, 4, 3. Lots 24 and 25 have
    // numbers that match the searches but no batch, and lot 25 is incoming besides; they must not
    // turn up among the internal lots.
    execute_sql(
        "INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, "
        "unit_of_measure_id, status_id, created_by) VALUES "
        "(20, 'u20', 11, 'A-00', 2, 'incoming', '', 1, 5, 1), (21, 'u21', 13, 'L44', 4, 'internal', '', 1, 1, 1),"
        "(22, 'u22', 13, 'XL4', 4, 'internal', '', 1, 1, 1), (23, 'u23', 13, 'P%1', 4, 'internal', '', 1, 1, 1),"
        "(24, 'u24', 13, 'L4-unmade', 4, 'internal', '', 1, 1, 1), (25, 'u25', 13, 'XL9', 4, 'incoming', '', 1, 1, 1);"
        "INSERT INTO production_batches (id, batch_code, output_lot_id, production_date) VALUES "
        "(5, 'B5', 21, '2026-03-04'), (6, 'B6', 22, '2026-03-04'), (7, 'B7', 23, '2026-03-04');");
    struct Case {
        char const* label;
        char const* command;
        Json arguments;
        std::vector<std::string> expected;
    };
    // For " L4 " the blanks around the text are dropped; lot 4 is the exact match, "L44" begins
    // with it and "XL4" holds it. With a limit of 1 the older lot 4 must still win over 21 and 22,
    // so ranking has to come before the cut. "%" and "_" would match nearly everything if they
    // reached a LIKE pattern unescaped.
    std::vector<Case> const cases {
        { "newest first", "get_internal_lots", { { "limit", 2 } }, { "P%1", "XL4" } },
        { "the next ones", "get_internal_lots", { { "limit", 2 }, { "offset", 2 } }, { "L44", "L5" } },
        { "exact, then beginning with it, then containing it",
          "get_internal_lots",
          { { "limit", 10 }, { "search", " L4 " } },
          { "L4", "L44", "XL4" } },
        { "the number typed in full beats newer ones",
          "get_internal_lots",
          { { "limit", 1 }, { "search", "L4" } },
          { "L4" } },
        { "a wildcard is a character", "get_internal_lots", { { "limit", 10 }, { "search", "%" } }, { "P%1" } },
        { "no match", "get_internal_lots", { { "limit", 10 }, { "search", "_" } }, {} },
        { "by letters seldom among the newest, only lots made here",
          "get_internal_lots",
          { { "limit", 10 }, { "search", "xl" } },
          { "XL4" } },
        { "a supplier's newest", "get_supplier_lots", { { "supplierId", 11 }, { "limit", 1 } }, { "A-00" } },
        { "a supplier's, any case",
          "get_supplier_lots",
          { { "supplierId", 11 }, { "limit", 5 }, { "search", "f-0" } },
          { "F-01" } },
        { "only that supplier's",
          "get_supplier_lots",
          { { "supplierId", 11 }, { "limit", 5 }, { "search", "M-01" } },
          {} },
    };
    for (auto const& c : cases)
        EXPECT_EQ(numbers(ok(c.command, c.arguments)), c.expected) << c.label;

    EXPECT_EQ(ok("get_internal_lots", { { "limit", 1 }, { "search", "L5" } }), Json::parse(R"([
        {"lot_id":5,"lot_number":"L5","food_name":"Fette","production_date":"2026-03-03","expiration_date":"2026-06-01"}])"))
        << "a suggestion carries what a listed lot carries";
    // The six are lots 3, 4 and 5 of the graph and 21, 22 and 23 added above.
    EXPECT_EQ(numbers(ok("get_internal_lots")).size(), 6U) << "without a limit the whole list, as always";
    // Ignoring the search would return the whole list as though it were the answer to it, so the
    // call has to fail.
    EXPECT_FALSE(call("get_internal_lots", { { "search", "L4" } }))
        << "a search without a limit is refused, not dropped";
    EXPECT_TRUE(refused("get_supplier_lots", { { "limit", 5 } }).is_string()) << "the supplier is still required";

    // Numbers of digits: a search of three or more is looked up through the
    // text search index, a shorter one reads the numbers beginning with it by
    // their index; either keeps the order of the ranks across windows.
    execute_sql(
        "INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, "
        "unit_of_measure_id, status_id, created_by) VALUES "
        "(30, 'u30', 13, '447', 4, 'internal', '', 1, 1, 1), (31, 'u31', 13, '44', 4, 'internal', '', 1, 1, 1),"
        "(32, 'u32', 13, 'X447', 4, 'internal', '', 1, 1, 1), (33, 'u33', 13, '4470', 4, 'internal', '', 1, 1, 1),"
        "(34, 'u34', 13, '4471-unmade', 4, 'internal', '', 1, 1, 1);"
        "INSERT INTO production_batches (id, batch_code, output_lot_id, production_date) VALUES "
        "(30, 'B30', 30, '2026-03-04'), (31, 'B31', 31, '2026-03-04'), (32, 'B32', 32, '2026-03-04'),"
        "(33, 'B33', 33, '2026-03-04');");
    // For "44", lot 31 is exact, 33 and 30 begin with it, newest first, and 32 and 21 hold it: 44,
    // 4470, 447, X447, L44. Skipping two and taking two gives 447 and X447, one from each side of
    // a rank boundary, where paging each rank separately would go wrong.
    std::vector<Case> const digit_cases {
        { "two digits",
          "get_internal_lots",
          { { "limit", 10 }, { "search", "44" } },
          { "44", "4470", "447", "X447", "L44" } },
        { "two digits, a window across the ranks",
          "get_internal_lots",
          { { "limit", 2 }, { "offset", 2 }, { "search", "44" } },
          { "447", "X447" } },
        { "three digits", "get_internal_lots", { { "limit", 10 }, { "search", "447" } }, { "447", "4470", "X447" } },
        { "three digits, one window",
          "get_internal_lots",
          { { "limit", 1 }, { "offset", 1 }, { "search", "447" } },
          { "4470" } },
        { "a number not made by a batch", "get_internal_lots", { { "limit", 10 }, { "search", "4471" } }, {} },
    };
    for (auto const& c : digit_cases)
        EXPECT_EQ(numbers(ok(c.command, c.arguments)), c.expected) << c.label;
}

// A supplier's suggestions keep the ranks whichever index finds the lots:
// the text search index (three characters or more), the letters index (one
// or two with a letter), the numbers' own index (digits), or the supplier's
// lots walked newest first (a text on most of them, or on more lots than the
// supplier has). Another supplier's lot and an internal lot of the same
// company, numbered alike, are never offered.
TEST_F(TraceabilityTest, ASuppliersSuggestionsAreItsOwnWhicheverIndexFindsThem)
{
    // The supplier under test is 11. Lots 43 and 47 belong to supplier 10 and lot 44 is internal;
    // had any of them leaked in, it would rank as an exact match for "qz7" or "7" and show at the
    // head of the answer.
    execute_sql(
        "INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, "
        "unit_of_measure_id, status_id, created_by) VALUES "
        "(40, 'u40', 11, 'qz7', 1, 'incoming', '', 1, 1, 1), (41, 'u41', 11, 'QZ70', 1, 'incoming', '', 1, 1, 1),"
        "(42, 'u42', 11, 'AQZ7', 1, 'incoming', '', 1, 1, 1), (43, 'u43', 10, 'QZ7', 1, 'incoming', '', 1, 1, 1),"
        "(44, 'u44', 11, 'QZ7', 1, 'internal', '', 1, 1, 1), (45, 'u45', 11, '70', 1, 'incoming', '', 1, 1, 1),"
        "(46, 'u46', 11, 'X7', 1, 'incoming', '', 1, 1, 1), (47, 'u47', 10, '7', 1, 'incoming', '', 1, 1, 1);");
    // Lots enough that "QZ" is seldom among the supplier's newest: it is then
    // found through the letters index, not walked.
    execute_sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30) "
                "INSERT INTO lots (lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, "
                "unit_of_measure_id, status_id, created_by) "
                "SELECT 'w' || i, 11, 'W-' || i, 1, 'incoming', '', 1, 1, 1 FROM n;");
    // Fixes the supplier so that the cases vary just the text and the window. The numbers are
    // returned with their own letter case, which tells "qz7" of lot 40 from the "QZ7" of the lots
    // that must stay out.
    auto const suggested = [&](char const* search, std::int64_t limit, std::int64_t offset = 0) {
        return numbers(ok("get_supplier_lots",
                          { { "supplierId", 11 }, { "limit", limit }, { "offset", offset }, { "search", search } }));
    };
    struct Case {
        char const* label;
        char const* search;
        std::int64_t limit;
        std::int64_t offset;
        std::vector<std::string> expected;
    };
    // The labels name the way a lot is meant to be found, but the checks see just the resulting
    // order. For "7" no lot of this supplier is an exact match, "70" begins with it, and the rest
    // hold it from the newest, W-27, down to qz7. For "W-" all thirty lots share one rank, so
    // skipping 29 leaves W-1 alone, although two were asked for.
    std::vector<Case> const cases {
        { "by trigrams: exact, beginning, containing", "qz7", 10, 0, { "qz7", "QZ70", "AQZ7" } },
        { "by trigrams, the typed number beats newer ones", "qz7", 1, 0, { "qz7" } },
        { "by trigrams, the number typed in any case first", "QZ7", 10, 0, { "qz7", "QZ70", "AQZ7" } },
        { "by trigrams, a window across the ranks", "Qz7", 1, 1, { "QZ70" } },
        { "by trigrams, often among the newest", "W-1", 3, 0, { "W-1", "W-19", "W-18" } },
        { "by letters", "qZ", 10, 0, { "QZ70", "qz7", "AQZ7" } },
        { "by letters, a window across the ranks", "qz", 2, 1, { "qz7", "AQZ7" } },
        { "by the numbers' index", "7", 10, 0, { "70", "W-27", "W-17", "W-7", "X7", "AQZ7", "QZ70", "qz7" } },
        { "walked newest first", "W-", 3, 0, { "W-30", "W-29", "W-28" } },
        { "walked, deeper", "W-", 2, 29, { "W-1" } },
        { "nothing", "QZ8", 10, 0, {} },
    };
    for (auto const& c : cases)
        EXPECT_EQ(suggested(c.search, c.limit, c.offset), c.expected) << c.label;

    // "KP5" is on more lots of another supplier than this one has in all,
    // and seldom among its newest.
    execute_sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) "
                "INSERT INTO lots (lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, "
                "unit_of_measure_id, status_id, created_by) "
                "SELECT 'k' || i, 10, 'KP5-' || i, 1, 'incoming', '', 1, 1, 1 FROM n;"
                "INSERT INTO lots (lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, "
                "unit_of_measure_id, status_id, created_by) VALUES "
                "('k41', 11, 'kp5', 1, 'incoming', '', 1, 1, 1), ('k42', 11, 'AKP5', 1, 'incoming', '', 1, 1, 1), "
                "('k43', 11, 'KP50', 1, 'incoming', '', 1, 1, 1), ('k44', 11, 'KP5', 1, 'internal', '', 1, 1, 1);");
    // By now supplier 11 has 39 incoming lots, against 40 of supplier 10 numbered "KP5-". The
    // order of insertion is kp5, AKP5, KP50: for "kp5" the first is exact, but for "kp" it merely
    // begins with the text, so the newer KP50 goes ahead of it. The later windows must continue
    // the first one's order even if the lots are read another way.
    std::vector<Case> const walked_cases {
        { "fewer than the candidates, the first window", "kp5", 10, 0, { "kp5", "KP50", "AKP5" } },
        { "walked, fewer than the candidates, a window past the first", "kp5", 10, 1, { "KP50", "AKP5" } },
        { "walked, fewer than the candidates, the last rank", "kp5", 1, 2, { "AKP5" } },
        { "fewer than the letters' candidates, the first window", "kp", 10, 0, { "KP50", "kp5", "AKP5" } },
        { "walked, fewer than the letters' candidates, a window past the first", "kp", 10, 1, { "kp5", "AKP5" } },
    };
    for (auto const& c : walked_cases)
        EXPECT_EQ(suggested(c.search, c.limit, c.offset), c.expected) << c.label;
}

// The internal lots' suggestions are the same whether they are read through
// the kept numbers or, while a write beside the program has marked some, as
// the lots are now: numbered as typed in any script's case, then beginning
// with it, then holding it, each part newest first, every window of them;
// only lots that a batch puts out, each once, and whose food is known;
// before anything is typed, the newest first.
TEST_F(TraceabilityTest, InternalLotSuggestionsFollowTheLotsWhereverTheyAreRead)
{
    // A position here plus 100 is the lot's id, so "LÒTTO-1" is 100 and "12" is 104. The accented
    // capitals need case folding beyond ASCII, and "P%1" and "ab_1" hold characters that are
    // wildcards in LIKE.
    std::vector<std::string> const numbered { "LÒTTO-1", "lòtto-1", "Lòtto-12", "X-LÒTTO-1", "12",  "1",   "A1B", "P%1",
                                              "ab_1",    "Ab",      "b",        "lòtto",     "Z12", "112", "L-1" };
    std::string lots;
    std::string batches;
    for (std::size_t at = 0; at < numbered.size(); ++at) {
        auto const id = 100 + at;
        lots += fmt::format("{}({}, 'v{}', 13, '{}', 4, 'internal', '', 1, 1, 1)", at == 0 ? "" : ", ", id, id,
                            numbered.at(at));
        batches += fmt::format("{}({}, 'C{}', {}, '2026-03-05')", at == 0 ? "" : ", ", id, id, id);
    }
    // Lot 200 shares its number with lot 101 but has no batch yet. Batch 200 is a second batch for
    // lot 101, which must nevertheless be offered once.
    execute_sql("INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, "
                "unit_of_measure_id, status_id, created_by) VALUES "
                + lots
                + ", (200, 'v200', 11, 'lòtto-1', 1, 'incoming', '', 1, 1, 1);"
                  "INSERT INTO production_batches (id, batch_code, output_lot_id, production_date) VALUES "
                + batches + ", (200, 'C200', 101, '2026-03-06');");

    // The offered lots, by the rule the suggestions follow.
    auto const expected_of = [&](std::string const& search) {
        // An independent reckoning of the ranks in plain code: number and search are folded alike,
        // then 0 stands for equal, 1 for beginning with the text and 2 for holding it further on.
        // An empty search is found at position 0 of any number, so these lots all get rank 1 and
        // come out newest first.
        auto const typed = db::folded_text(search);
        std::vector<std::pair<int, std::int64_t>> ranked;
        for (auto const& lot : ok("get_internal_lots")) {
            auto const number = db::folded_text(lot["lot_number"].get<std::string>());
            auto const held = number.find(typed);
            // The id is negated so that one ascending sort puts the lower rank first and, within a
            // rank, the higher id first. Lots 100 and 101 as exact matches become (0, -100) and
            // (0, -101), and 101 comes out ahead.
            if (held != std::string::npos)
                ranked.emplace_back(number == typed ? 0 : held == 0 ? 1 : 2, -lot["lot_id"].get<std::int64_t>());
        }
        std::ranges::sort(ranked);
        std::vector<std::int64_t> ids;
        for (auto const& [rank, id] : ranked)
            ids.push_back(-id);
        return ids;
    };
    auto const windows_hold_the_suggestions = [&](std::string const& when) {
        // The rule's lots are those the tables offer now, not the kept ones.
        EXPECT_EQ(std::to_string(ok("get_internal_lots").size()),
                  query_text("SELECT COUNT(*) FROM lots l JOIN foods f ON f.id = l.food_id WHERE EXISTS "
                             "(SELECT 1 FROM production_batches pb WHERE pb.output_lot_id = l.id)"))
            << when;
        for (std::string const search : { "", "lòtto-1", "LÒTTO", "1", "12", "b", "ab", "%1", "_", "x-l", "absent" }) {
            auto const expected = expected_of(search);
            // Steps through windows of two and includes an offset equal to the size when that is
            // even: four matches are read at 0, 2 and 4, the last one empty. A search without
            // matches is still asked once.
            for (std::size_t offset = 0; offset <= expected.size(); offset += 2) {
                std::vector<std::int64_t> suggested;
                for (auto const& lot :
                     ok("get_internal_lots", { { "limit", 2 }, { "offset", offset }, { "search", search } }))
                    suggested.push_back(lot["lot_id"].get<std::int64_t>());
                // The end is cut to the list's size, since an odd number of matches leaves a last
                // window of one and the iterator must not pass the end.
                std::vector<std::int64_t> const window(
                    expected.begin() + static_cast<std::ptrdiff_t>(offset),
                    expected.begin() + static_cast<std::ptrdiff_t>(std::min(offset + 2, expected.size())));
                EXPECT_EQ(suggested, window) << when << " \"" << search << "\" from " << offset;
            }
        }
    };
    EXPECT_EQ(expected_of("lòtto-1"), (std::vector<std::int64_t> { 101, 100, 102, 103 }))
        << "the rule itself: numbered so in any case, then beginning, then holding it";
    windows_hold_the_suggestions("written beside the program");
    // Changing the locale has the kept search texts made again, and the wait lets that finish
    // before they are checked.
    ASSERT_TRUE(call("set_locale", { { "locale", "en" } }));
    wait_for_search_texts();
    // Without this the next check could pass while still reading the lots directly, and the kept
    // numbers would go untested.
    EXPECT_EQ(query_text("SELECT COUNT(*) FROM list_search_changed"), "0");
    windows_hold_the_suggestions("kept");

    // Each alone, so that no other change has the lots read as they are now.
    execute_sql("UPDATE lots SET food_id = 77 WHERE id = 104;");
    // Lot 104, numbered "12", now has an unknown food and must vanish from the answers at once,
    // before anything is made again.
    windows_hold_the_suggestions("a lot's food gone beside the program");
    // Made again, the lot of an unknown food keeps no number.
    ASSERT_TRUE(call("set_locale", { { "locale", "it" } }));
    wait_for_search_texts();
    execute_sql("INSERT INTO foods (id, gtin, name, default_unit_of_measure_id, category_id, producer_id, country, "
                "created_by) VALUES (77, '77', 'Cesto grande', 1, 2, 13, 'IT', 1);");
    // The lots table is untouched by this insert, yet lot 104 has to come back: a change to the
    // foods alone must be noticed too.
    windows_hold_the_suggestions("that food come beside the program");
    // Three different changes at once: lot 101 gets a new number, lot 112 loses its one batch and
    // drops out, and batch 200 moves to lot 200, which is offered from then on. Lot 101 stays
    // offered through its other batch.
    execute_sql("UPDATE lots SET number = 'lòtto-1x' WHERE id = 101; DELETE FROM production_batches WHERE id = 112;"
                "UPDATE production_batches SET output_lot_id = 200 WHERE id = 200;");
    windows_hold_the_suggestions("changed beside the program");
    // The locale goes to "en", "it" and "en" in turn, so that each call is a real change.
    ASSERT_TRUE(call("set_locale", { { "locale", "en" } }));
    wait_for_search_texts();
    windows_hold_the_suggestions("made again");
}

class TraceabilityRoutesTest : public testing::RouteTest { };

// Requests name their fields in snake case, lot_id and supplier_id, where the commands take lotId
// and supplierId; the bodies that come back have the same shape as the commands' results.
TEST_F(TraceabilityRoutesTest, RoutesAnswerTheSameListsAsTheCommands)
{
    execute_sql(kGraph);
    using Verb = testing::http::verb;
    auto const json = testing::kJsonType;
    // Lot 6 is asked for twice: the case whose last flag is false gets 401, the other the trace,
    // with the unknown field "extra" ignored. A lot that does not exist gives 500, a body without
    // its field 422 and a query without its parameter 400. Status 42 has no row, hence the null
    // status_code.
    run({
        { Verb::post, "/api/traceability/forward", R"({"lot_id":6})", 401, "Accesso non autorizzato",
          testing::kTextType, false, false },
        { Verb::post, "/api/traceability/forward", R"({"lot_id":6,"extra":1})", 200,
          R"([{"lot_id":6,"lot_number":"L6","food_name":"Cesto","supplier_name":"Forno Nostro","production_date":"2026-03-04",)"
          R"("expiration_date":"2026-06-01","depth":0,"is_root":true,"sales":[],"status_code":null}])",
          json },
        { Verb::post, "/api/traceability/backward", R"({"lot_id":999})", 500, "Database error" },
        { Verb::post, "/api/traceability/backward", R"({})", 422,
          "Failed to deserialize the JSON body into the target type", testing::kTextType, true },
        { Verb::get, "/api/traceability/suppliers", "", 200,
          R"([{"id":11,"name":"Zeta spa"},{"id":10,"name":"alfa srl"}])", json },
        { Verb::get, "/api/traceability/supplier-lots?supplier_id=10", "", 200,
          R"([{"lot_id":2,"lot_number":"M-01","food_name":"Latte","production_date":null,"expiration_date":"2026-04-01"}])",
          json },
        { Verb::get, "/api/traceability/supplier-lots", "", 400, "Failed to deserialize query string",
          testing::kTextType, true },
    });
    EXPECT_EQ(json_of("/api/traceability/internal-lots").size(), 3U);
    // The graph's made lots L3, L4 and L5 all begin with "L", so a limit of 1 leaves the newest,
    // 5. The supplier searches use two characters and then four, and the last one asks supplier 10
    // for a number of supplier 11 and gets an empty list.
    run({
        { Verb::get, "/api/traceability/internal-lots?limit=1&search=L", "", 200,
          R"([{"lot_id":5,"lot_number":"L5","food_name":"Fette","production_date":"2026-03-03",)"
          R"("expiration_date":"2026-06-01"}])",
          json },
        { Verb::get, "/api/traceability/supplier-lots?supplier_id=11&limit=5&search=F-", "", 200,
          R"([{"lot_id":1,"lot_number":"F-01","food_name":"Farina","production_date":null,)"
          R"("expiration_date":"2026-09-01"}])",
          json },
        { Verb::get, "/api/traceability/supplier-lots?supplier_id=11&limit=5&search=f-01", "", 200,
          R"([{"lot_id":1,"lot_number":"F-01","food_name":"Farina","production_date":null,)"
          R"("expiration_date":"2026-09-01"}])",
          json },
        { Verb::get, "/api/traceability/supplier-lots?supplier_id=10&limit=5&search=f-01", "", 200, "[]", json },
    });
}

// The whole list of internal lots, which the LAN door reads a window at a
// time, is the desktop's list byte for byte, lots that share a number
// (whose order the number alone leaves open) and lots of two batches too.
TEST_F(TraceabilityRoutesTest, TheWholeListOfInternalLotsReadInWindowsIsTheCommandsText)
{
    execute_sql(kGraph);
    // Since 7 and 500 have no common factor, i * 7 % 500 takes 500 values, and 3000 lots share
    // them six to a number. A window that ends inside such a group would repeat or lose lots if
    // the order were not settled beyond the number. The lots whose id is a multiple of 9 get a
    // second batch.
    execute_sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                "INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, production_date, "
                "expiration_date, unit_of_measure_id, status_id, created_by) "
                "SELECT 100 + i, 'n' || i, 13, 'T-' || (i * 7 % 500), 3 + i % 3, 'internal', '2026-03-01', '', 1, 1, 1 "
                "FROM n;"
                "INSERT INTO production_batches (batch_code, output_lot_id, production_date) "
                "SELECT 'T' || id, id, '2026-03-01' FROM lots WHERE id > 100;"
                "INSERT INTO production_batches (batch_code, output_lot_id, production_date) "
                "SELECT 'U' || id, id, '2026-03-02' FROM lots WHERE id > 100 AND id % 9 = 0;");
    auto const listed = call("get_internal_lots");
    ASSERT_TRUE(listed);
    // The 3000 lots made here and the graph's 3, 4 and 5; those with two batches count once.
    ASSERT_EQ(listed->size(), 3003U);
    // Compact, with non-ASCII characters left as they are and invalid UTF-8 replaced instead of
    // throwing. The comparison is of bytes, so these settings have to match how the route writes
    // its text.
    auto const expected = listed->dump(-1, ' ', false, Json::error_handler_t::replace);
    // Stops the test if the list would fit in one piece, because the reading across pieces would
    // then not be exercised.
    ASSERT_GT(expected.size(), web::PiecewiseBody::kPieceSize) << "the list spans several windows";

    auto const reply = testing::HttpsClient(m_port).get("/api/traceability/internal-lots", m_token);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200U);
    // The sizes are compared first, as a lost or repeated piece shows there in two short numbers.
    // The bodies are then compared inside EXPECT_TRUE, which on failure does not print both long
    // texts as EXPECT_EQ would.
    EXPECT_EQ(reply->body.size(), expected.size());
    EXPECT_TRUE(reply->body == expected);
}

} // namespace
} // namespace quorbel
