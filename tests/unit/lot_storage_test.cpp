/*
 * Tests how quantities of received lots are placed in storage units and how the storage list
 * reports them, through desktop commands, HTTP routes, repository calls and direct SQL. The
 * fixture loads one small stock before each test. Two tables derived from lots, deliveries and
 * placements, lot_placement_totals and lot_groups, are read back as text and compared both with
 * written-out values and with the same figures computed afresh, so a change that reaches the rows
 * but not the derived tables shows up. Steps within a test build on one another, so their order
 * matters.
 */
#include "db/migrations.hpp"
#include "repositories/lot_storage_repository.hpp"
#include "services/lot_service.hpp"
#include "support/lan_route_test.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quorbel {
namespace {

using commands::Json;
using Verb = testing::http::verb;

// Flour lot 100 came in once (10 kg) and was partly used; sugar lot 101 came
// in from two deliveries (6 + 4 kg); bread lot 102 was made here. Fridge 200
// has two types, freezer 201 none. Flour already lies in both units, once
// more in a placement a temperature incident closed.
constexpr char const* kStock = R"sql(
INSERT INTO units_of_measure (id, code, name, symbol, unit_type) VALUES (100, 'kgx', 'Chilogrammo', 'kg', 'weight');
INSERT INTO companies (id, company_type, legal_name, created_by) VALUES
    (100, 'supplier', 'Molino Rossi', 1), (101, 'manufacturer', 'Pastificio', 1);
INSERT INTO foods (id, food_uuid, gtin, name, default_unit_of_measure_id, category_id, producer_id, country, created_by)
    VALUES (100, 'f1', '8001', 'Farina', 100, 1, 101, 'IT', 1), (101, 'f2', '8002', 'Zucchero', 100, 1, 101, 'IT', 1);
INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, unit_of_measure_id,
                  status_id, created_by) VALUES
    (100, 'u1', 100, 'A-1', 100, 'incoming', '2030-01-01', 100, 1, 1),
    (101, 'u2', 100, 'B-1', 101, 'incoming', '2030-02-01', 100, 1, 1),
    (102, 'u3', 101, 'L1', 100, 'internal', '', 100, 1, 1);
INSERT INTO inventory_movements (lot_id, movement_type, quantity, unit_of_measure_id, movement_date, origin_id,
                                 origin_kind, created_by, updated_at, updated_by) VALUES
    (100, 'incoming', 10, 100, '2029-01-01 08:00:00', 1, 'delivery_document', 1, '', 1),
    (100, 'production_input', 7, 100, '2029-01-02 08:00:00', 1, 'production_batch', 1, '', 1),
    (101, 'incoming', 6, 100, '2029-01-01 08:00:00', 1, 'delivery_document', 1, '', 1),
    (101, 'incoming', 4, 100, '2029-01-03 08:00:00', 2, 'delivery_document', 1, '', 1),
    (102, 'production_output', 5, 100, '2029-01-02 08:00:00', 1, 'production_batch', 1, '', 1);
INSERT INTO storage_types (id, name) VALUES (1, 'Frigo'), (2, 'Refrigerato');
INSERT INTO storage_units (id, code, name, min_temperature, max_temperature, created_by) VALUES
    (200, 'FR1', 'Frigo uno', 0, 4, 1), (201, 'CO1', 'Congelatore', -22, -18, 1);
INSERT INTO storage_unit_type (storage_id, storage_type) VALUES (200, 1), (200, 2);
INSERT INTO lot_storage (id, lot_id, storage_unit_id, quantity, start_date, end_date) VALUES
    (1, 100, 200, 6, '2029-01-01 09:00:00', NULL),
    (2, 100, 201, 3, '2029-01-01 09:00:00', NULL),
    (3, 100, 201, 1, '2029-01-01 09:00:00', '2029-01-05 10:00:00'),
    (4, 102, 200, 5, '2029-01-02 09:00:00', NULL);
)sql";

// Builds one record of a set_lot_storage request. The id is 0 and the dates are empty because the
// row is new: its id and start time come from the allocation. The quantity is a Json value rather
// than a number so that a test can also send text such as "10,5".
Json placement(std::int64_t lot_id, std::int64_t unit_id, Json quantity)
{
    return {
        { "id", 0 },          { "lot_id", lot_id }, { "storage_unit_id", unit_id }, { "quantity", std::move(quantity) },
        { "start_date", "" }, { "end_date", "" }
    };
}

class LotStorageTest : public testing::LanRouteTest {
protected:
    void SetUp() override
    {
        // The base must run first: the stock rows refer to user 1, food category 1 and lot status
        // 1, which kStock does not insert itself.
        LanRouteTest::SetUp();
        execute_sql(kStock);
    }

    // "lot unit quantity open|closed" of every placement, by id.
    std::string placements() const
    {
        // The inner query sorts by id before group_concat joins the rows, so placements read in
        // the order they were inserted. A whole quantity is held as a real number and prints as
        // 5.0.
        return query_text(
            "SELECT group_concat(lot_id || ' ' || storage_unit_id || ' ' || quantity || ' ' "
            "|| IIF(end_date IS NULL, 'open', 'closed'), '; ') FROM (SELECT * FROM lot_storage ORDER BY id)");
    }

    // "lot:received/placed" of every kept placement total, to the last bit.
    std::string placement_totals() const
    {
        // With 17 significant digits two different doubles do not print alike, so 0.1 + 0.2 shows
        // as 0.30000000000000004 and a total that drifted in its last bit fails the comparison.
        // Without rows group_concat gives NULL, which COALESCE turns into an empty string.
        return query_text("SELECT COALESCE(group_concat(lot_id || ':' || printf('%!.17g', received) || '/' "
                          "|| printf('%!.17g', placed), ' '), '') "
                          "FROM (SELECT * FROM lot_placement_totals ORDER BY lot_id)");
    }

    // The same, summed afresh from the movements and the open placements of
    // every bought lot that received something.
    std::string recomputed_placement_totals() const
    {
        // A lot with no incoming movement has a NULL sum and is left out, while a bought lot with
        // nothing placed stays in with 0.0. A placement with an end date adds nothing. For the
        // stock this gives 10 received and 6 + 3 = 9 placed for lot 100, and 6 + 4 = 10 received
        // and 0 placed for lot 101.
        return query_text(
            "SELECT COALESCE(group_concat(id || ':' || printf('%!.17g', received) || '/' "
            "|| printf('%!.17g', placed), ' '), '') "
            "FROM ("
            "SELECT l.id, (SELECT SUM(m.quantity) FROM inventory_movements m WHERE m.lot_id = l.id "
            "AND m.movement_type = 'incoming') AS received, COALESCE((SELECT SUM(s.quantity) FROM lot_storage s "
            "WHERE s.lot_id = l.id AND s.end_date IS NULL), 0.0) AS placed FROM lots l "
            "WHERE l.lot_type = 'incoming' AND received IS NOT NULL ORDER BY l.id)");
    }

    // "food/supplier/number food name: 'earliest expiry' received short" of
    // every kept lot group.
    std::string lot_groups() const
    {
        // quote() prints an empty expiry as '' and a NULL as the word NULL. Joined in bare, a NULL
        // would make the whole line NULL, and group_concat would silently drop that group from the
        // text.
        return query_text("SELECT COALESCE(group_concat(food_id || '/' || supplier_id || '/' || number || ' ' "
                          "|| food_name || ': ' || quote(earliest_expiry) "
                          "|| ' ' || printf('%!.17g', received) || ' ' || short_lots, '; '), '') "
                          "FROM (SELECT * FROM lot_groups ORDER BY food_id, supplier_id, number)");
    }

    // The same, grouped afresh from the bought lots' placement totals, with
    // the program's placement tolerance.
    std::string recomputed_lot_groups() const
    {
        // An empty expiry sorts below any date as text, so MIN gives '' for a group with one
        // undated lot. A lot is short only if received exceeds placed by more than the tolerance,
        // which is taken from the repository's constant so that this query follows it. The join
        // leaves out lots that have no total.
        return query_text(fmt::format(
            "SELECT COALESCE(group_concat(food_id || '/' || supplier_id || '/' || number || ' ' || food_name || ': ' "
            "|| quote(earliest) "
            "|| ' ' || printf('%!.17g', received) || ' ' || short_lots, '; '), '') FROM ("
            "SELECT l.food_id, l.supplier_id, l.number, f.name AS food_name, MIN(l.expiration_date) AS earliest, "
            "SUM(p.received) AS received, "
            "COUNT(*) FILTER (WHERE p.received > p.placed + {}) AS short_lots "
            "FROM lots l JOIN foods f ON f.id = l.food_id JOIN lot_placement_totals p ON p.lot_id = l.id "
            "WHERE l.lot_type = 'incoming' "
            "GROUP BY l.food_id, l.supplier_id, l.number ORDER BY l.food_id, l.supplier_id, l.number)",
            lot_storage_repository::kPlacementTolerance));
    }

    // "lot: unit received/allocated/to-allocate" of each row of a list.
    static std::vector<std::string> summary(Json const& rows)
    {
        // The unit name is dumped as JSON, so a lot without a placement prints null and a unit
        // prints its name in quotes.
        std::vector<std::string> lines;
        for (auto const& row : rows)
            lines.push_back(row["lot_number"].get<std::string>() + ": " + row["storage_name"].dump() + " "
                            + row["received_quantity"].dump() + "/" + row["allocated_quantity"].dump() + "/"
                            + row["quantity_to_allocate"].dump());
        return lines;
    }
};

TEST_F(LotStorageTest, AllocationReplacesEveryPlacementOfTheNamedLotsOnly)
{
    // An empty request names no lot and answers 0 in place of a placement id.
    auto const before = ok("set_lot_storage", { { "lotStorage", Json::array() } });
    EXPECT_EQ(before, Json(0));

    auto const last = ok("set_lot_storage",
                         { { "lotStorage", { placement(100, 201, 2.5), placement(100, 200, 7.5) } } });
    // The answer is the id of the last row inserted. New rows get ids above the kept row 4, so
    // placements() shows them after it, in request order: unit 201 before unit 200.
    EXPECT_EQ(last, Json(scalar("SELECT MAX(id) FROM lot_storage")));
    // The closed placement goes too; bread's placement stays.
    EXPECT_EQ(placements(), "102 200 5.0 open; 100 201 2.5 open; 100 200 7.5 open");
    // Both records were sent with an empty start_date, so the two rows counted here got their time
    // from the allocation. In LIKE each underscore stands for exactly one character.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM lot_storage WHERE start_date LIKE '20__-__-__ __:__:__' AND lot_id = 100"),
              2);
    // Allocating through the command leaves no audit entry for this table.
    EXPECT_TRUE(audit("lot_storage").empty());
}

TEST_F(LotStorageTest, AllocationIsCheckedAgainstWhatCameIntoTheLot)
{
    // Flour's balance is 3 after production used 7: placements still go up to
    // the 10 received. Sugar came in twice, so both deliveries count.
    ok("set_lot_storage", { { "lotStorage", { placement(100, 200, 6), placement(100, 201, 4) } } });
    // 3.3 + 3.3 + 3.4000001 is 10.0000001, a hair over the 10 received, and still passes, so the
    // check allows a tiny excess. The request also places one lot twice in the same unit, which is
    // accepted.
    ok("set_lot_storage",
       { { "lotStorage", { placement(101, 200, 3.3), placement(101, 200, 3.3), placement(101, 201, 3.4000001) } } });
    // Lot 102 has no delivery; its 5 came from a production_output movement, which counts as
    // received for this check.
    ok("set_lot_storage", { { "lotStorage", { placement(102, 201, 5) } } });
    // Each refusal below must leave exactly these rows: a refused request may neither remove a
    // lot's old placements nor keep records that came before the bad one.
    auto const kept = placements();

    struct Case {
        char const* label;
        Json records;
        char const* refusal;
    };
    auto const overflow = "La quantità allocata supera la quantità ricevuta del lotto. L'operazione è stata annullata!";
    auto const not_positive = "La quantità da allocare deve essere un numero maggiore di zero.";
    // The limit applies to the sum over the request: 6 + 4.01 = 10.01 against 10 received. Lot
    // 9999 has no movements, so it is refused for exceeding what it received and not as an unknown
    // lot. Where a valid record precedes a bad one, the valid one must not stay either.
    std::vector<Case> const cases {
        { "more than received over two units", { placement(100, 200, 6), placement(100, 201, 4.01) }, overflow },
        { "one delivery's worth is not the limit", { placement(101, 200, 10.5) }, overflow },
        { "a lot that names nothing received", { placement(9999, 200, 1) }, overflow },
        { "zero", { placement(100, 200, 0) }, not_positive },
        { "negative", { placement(100, 200, -1) }, not_positive },
        { "a later record fails the whole request", { placement(101, 200, 1), placement(100, 200, 0) }, not_positive },
        { "a unit that no longer exists",
          { placement(100, 999, 1) },
          "Il dispositivo di conservazione scelto non esiste più. Aggiorna l'elenco e riprova." },
    };
    for (auto const& c : cases) {
        EXPECT_EQ(refused("set_lot_storage", { { "lotStorage", c.records } }), Json(c.refusal)) << c.label;
        EXPECT_EQ(placements(), kept) << c.label;
    }
    // Letters where a quantity belongs never reach the service.
    EXPECT_EQ(call("set_lot_storage", { { "lotStorage", { placement(100, 200, "10,5") } } }).has_value(), false);
    EXPECT_EQ(placements(), kept);
    // A refusal by the service is also logged as an error under the command module's target, with
    // its kind, while the caller gets just the message.
    EXPECT_NE(
        log_text().find("[quorbel_lib::commands::lot_commands][ERROR] Failed to load set_lot_storage: Validation("),
        std::string::npos);
}

TEST_F(LotStorageTest, ListShowsEachReceivedLotOncePerOpenPlacement)
{
    // Sugar gets 4 of its 10 kg, which its row reports as 10.0/4.0/6.0.
    ok("set_lot_storage", { { "lotStorage", { placement(101, 201, 4) } } });
    // Lot 103 received 2 kg and has neither an expiry nor a placement. It covers the row whose
    // unit fields are null and the place of an empty expiry in the order.
    execute_sql(
        "INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, "
        "unit_of_measure_id, status_id, created_by) VALUES (103, 'u4', 100, 'C-1', 100, 'incoming', '', 100, 1, 1);"
        "INSERT INTO inventory_movements (lot_id, movement_type, quantity, unit_of_measure_id, movement_date, "
        "origin_id, origin_kind, created_by, updated_at, updated_by) VALUES "
        "(103, 'incoming', 2, 100, '2029-01-04', 3, 'delivery_document', 1, '', 1)");

    // Called without a limit the command answers a bare array of rows. With a limit, as further
    // down, it answers an object that holds groups under rows and their count under total.
    auto const rows = ok("get_lot_storage");
    // No expiry first; a lot's rows by unit name; the closed placement and
    // the made bread never appear.
    EXPECT_EQ(summary(rows),
              (std::vector<std::string> { "C-1: null 2.0/0.0/2.0", "A-1: \"Congelatore\" 10.0/9.0/1.0",
                                          "A-1: \"Frigo uno\" 10.0/9.0/1.0", "B-1: \"Congelatore\" 10.0/4.0/6.0" }));
    EXPECT_EQ(rows[0]["lot_storage_id"], Json(nullptr));
    EXPECT_EQ(rows[0]["storage_type"], Json(nullptr));
    // A unit with several types still gives one row per placement: the type names are joined into
    // one text.
    EXPECT_EQ(rows[2]["storage_type"], Json("Frigo, Refrigerato"));
    // stored_quantity is what this unit holds (6), allocated_quantity what the lot holds in open
    // placements over both units (6 + 3 = 9). The closed placement of 1 kg is in neither, so 1 kg
    // is left to allocate.
    EXPECT_EQ(rows[2], Json::parse(R"({"lot_id":100,"lot_number":"A-1","expiration_date":"2030-01-01","food_id":100,
        "supplier_id":100,"gtin":"8001","food_name":"Farina","unit_of_measure_id":100,"received_quantity":10.0,
        "allocated_quantity":9.0,"quantity_to_allocate":1.0,"lot_storage_id":1,"stored_quantity":6.0,
        "start_date":"2029-01-01 09:00:00","end_date":null,"storage_unit_id":200,"code":"FR1",
        "storage_name":"Frigo uno","storage_type":"Frigo, Refrigerato","min_temperature":0.0,"max_temperature":4.0})"));

    // One unit's list still carries each lot's whole allocation.
    EXPECT_EQ(summary(ok("get_lot_storage_by_storage_id", { { "storageId", 200 } })),
              (std::vector<std::string> { "A-1: \"Frigo uno\" 10.0/9.0/1.0" }));
    // An unknown unit gives an empty list, not an error.
    EXPECT_EQ(ok("get_lot_storage_by_storage_id", { { "storageId", 999 } }), Json::array());

    // In windows: groups of lots by earliest expiry, each with its rows as
    // the whole list gives them; only those awaiting storage when asked (A-1
    // lacks 1 kg, B-1 6 kg, C-1 2 kg); searched over every group.
    auto const groups = [](Json const& answer) {
        // Names a group by its first row's lot number and counts its rows. A row stands for a
        // placement, so A-1 x2 is one lot in two units, not two lots.
        std::vector<std::string> listed;
        for (auto const& group : answer["rows"])
            listed.push_back(group["rows"][0]["lot_number"].get<std::string>() + " x"
                             + std::to_string(group["rows"].size()));
        return listed;
    };
    using Groups = std::vector<std::string>;
    auto const first = ok("get_lot_storage", { { "limit", 2 } });
    EXPECT_EQ(groups(first), (Groups { "C-1 x1", "A-1 x2" }));
    EXPECT_EQ(first["total"], 3);
    // Inside a group a row has the same fields as in the whole list: the flour row for Frigo uno
    // is third there and second in its group.
    EXPECT_EQ(first["rows"][1]["rows"][1], rows[2]);
    // Offset and limit count groups, not rows. The whole list has four rows in three groups, so
    // offset 2 lands on B-1, the third group, and not on flour's second row.
    EXPECT_EQ(groups(ok("get_lot_storage", { { "offset", 2 }, { "limit", 2 } })), (Groups { "B-1 x1" }));
    EXPECT_EQ(groups(ok("get_lot_storage", { { "limit", 5 }, { "search", "molino" } })),
              (Groups { "C-1 x1", "A-1 x2", "B-1 x1" }));
    EXPECT_EQ(groups(ok("get_lot_storage", { { "limit", 5 }, { "search", "zucch" } })), (Groups { "B-1 x1" }));
    // Sugar now holds 6 + 4 = 10 of 10 kg, so its group no longer awaits storage and the total
    // below drops from 3 to 2.
    ok("set_lot_storage", { { "lotStorage", { placement(101, 200, 6), placement(101, 201, 4) } } });
    auto const awaiting = ok("get_lot_storage", { { "limit", 5 }, { "awaiting", true } });
    EXPECT_EQ(groups(awaiting), (Groups { "C-1 x1", "A-1 x2" }));
    EXPECT_EQ(awaiting["total"], 2);
    // Windows past the last group still count every group that matches.
    struct Case {
        Json arguments;
        Groups expected;
        int total;
    };
    // The total counts the groups that pass the search and the awaiting filter, before the window
    // is cut. For "farina" with awaiting, C-1 and A-1 pass; offset 1 skips C-1, so A-1 alone is
    // listed while the total stays 2.
    for (auto const& [arguments, expected, total] : std::vector<Case> {
             { { { "offset", 3 }, { "limit", 2 } }, {}, 3 },
             { { { "offset", 5 }, { "limit", 5 }, { "search", "molino" } }, {}, 3 },
             { { { "limit", 5 }, { "search", "c-1" }, { "awaiting", true } }, { "C-1 x1" }, 1 },
             { { { "offset", 1 }, { "limit", 5 }, { "search", "farina" }, { "awaiting", true } }, { "A-1 x2" }, 2 },
             // The GTIN is no cell of the tab's row.
             { { { "limit", 5 }, { "search", "8001" } }, {}, 0 },
             { { { "limit", 5 }, { "search", "zucch" }, { "awaiting", true } }, {}, 0 },
             { { { "limit", 5 }, { "search", "nessuno" } }, {}, 0 },
             { { { "offset", 2 }, { "limit", 5 }, { "awaiting", true } }, {}, 2 },
         }) {
        auto const answer = ok("get_lot_storage", arguments);
        EXPECT_EQ(groups(answer), expected) << arguments.dump();
        EXPECT_EQ(answer["total"], total) << arguments.dump();
    }
}

TEST_F(LotStorageTest, PlacementsAreFoundAndClosedOnTheCallersTransaction)
{
    {
        auto connection = pool().acquire();
        ASSERT_TRUE(connection);
        // The result has two layers: the outer one tells whether the query ran, the inner one
        // whether a row was found. A missing id, as below, therefore passes ASSERT_TRUE and is
        // then empty.
        auto const found = lot_storage_repository::get_by_id(**connection, 2);
        ASSERT_TRUE(found && *found);
        EXPECT_EQ(Json::parse(records::json_text(**found)),
                  Json::parse(R"({"id":2,"lot_id":100,"storage_unit_id":201,"quantity":3.0,
            "start_date":"2029-01-01 09:00:00","end_date":null})"));
        auto const missing = lot_storage_repository::get_by_id(**connection, 999);
        ASSERT_TRUE(missing);
        EXPECT_FALSE(*missing);

        ASSERT_TRUE(db::with_write_transaction(pool(), [](db::WriteTransaction& transaction) -> Result<void> {
            // TRY returns early on an error, so the second call runs only if the first succeeded.
            // Closing id 999, which matches no row, is no error, so the transaction as a whole
            // succeeds.
            TRY(lot_storage_repository::close_storage(transaction, "2029-02-01 10:00:00", 2));
            return lot_storage_repository::close_storage(transaction, "2029-02-01 10:00:00", 999);
        }));
    }
    // A closed placement leaves the unit's list and the lot's allocation.
    EXPECT_EQ(summary(ok("get_lot_storage_by_storage_id", { { "storageId", 201 } })), std::vector<std::string> {});
    // The 3 kg in unit 201 are closed and no longer count, so flour has 6 of 10 kg allocated and 4
    // left.
    EXPECT_EQ(summary(ok("get_lot_storage_by_storage_id", { { "storageId", 200 } })),
              (std::vector<std::string> { "A-1: \"Frigo uno\" 10.0/6.0/4.0" }));
}

TEST_F(LotStorageTest, PlacementTotalsFollowEveryChangeOfPlacementsAndDeliveries)
{
    // Made here, bread never awaits storage and keeps no total.
    EXPECT_EQ(placement_totals(), "100:10.0/9.0 101:10.0/0.0");
    // The quantity is passed as text and pasted into the statement, so SQLite parses the literal
    // itself. The type decides whether the movement may touch the received total: "incoming" does,
    // "sale" must not.
    auto const movement = [](std::int64_t lot_id, char const* type, char const* quantity) {
        return fmt::format("INSERT INTO inventory_movements (lot_id, movement_type, quantity, movement_date, "
                           "origin_id, origin_kind, created_by, updated_at, updated_by) "
                           "VALUES ({}, '{}', {}, '2029-01-04', 9, 'delivery_document', 1, '', 1)",
                           lot_id, type, quantity);
    };
    struct Step {
        char const* label;
        std::function<void()> change;
        char const* totals;
    };
    // Each step starts from the state the one before left. Placed for lot 100 goes from 9 to 3
    // when row 1 (6 kg) closes, to 4 when row 3 (1 kg) reopens, to 1 when row 2 (3 kg) is deleted,
    // and to 0 when row 3 moves to lot 101, whose 0.1 + 0.2 + 0.7 then makes 1.0.
    std::vector<Step> const steps {
        { "allocation replaces the lot's placements",
          [&] {
              ok("set_lot_storage", { { "lotStorage", { placement(101, 200, 0.1), placement(101, 201, 0.2) } } });
          },
          "100:10.0/9.0 101:10.0/0.30000000000000004" },
        { "a closed placement no longer counts",
          [&] {
              // ASSERT_TRUE returns from this lambda alone, so after a failure the loop still
              // compares the totals and goes on to the next step.
              ASSERT_TRUE(db::with_write_transaction(pool(), [](db::WriteTransaction& transaction) {
                  return lot_storage_repository::close_storage(transaction, "2029-02-01 10:00:00", 1);
              }));
          },
          "100:10.0/3.0 101:10.0/0.30000000000000004" },
        { "reopened, it counts again",
          [&] {
              ASSERT_TRUE(db::with_write_transaction(pool(), [](db::WriteTransaction& transaction) {
                  return lot_storage_repository::reopen(transaction, 3);
              }));
          },
          "100:10.0/4.0 101:10.0/0.30000000000000004" },
        { "a deleted placement",
          [&] {
              ASSERT_TRUE(db::with_write_transaction(pool(), [](db::WriteTransaction& transaction) {
                  return lot_storage_repository::delete_by_id(transaction, 2);
              }));
          },
          "100:10.0/1.0 101:10.0/0.30000000000000004" },
        { "a placement moved to another lot with a new quantity",
          [&] { execute_sql("UPDATE lot_storage SET lot_id = 101, quantity = 0.7 WHERE id = 3"); },
          "100:10.0/0.0 101:10.0/1.0" },
        { "a placement of a lot made here", [&] { execute_sql("UPDATE lot_storage SET quantity = 2 WHERE id = 4"); },
          "100:10.0/0.0 101:10.0/1.0" },
        { "another delivery of a lot", [&] { execute_sql(movement(100, "incoming", "0.5")); },
          "100:10.5/0.0 101:10.0/1.0" },
        { "other movements leave the totals alone", [&] { execute_sql(movement(101, "sale", "3.0")); },
          "100:10.5/0.0 101:10.0/1.0" },
        { "a delivery undone",
          [&] { execute_sql("DELETE FROM inventory_movements WHERE lot_id = 101 AND quantity = 4"); },
          "100:10.5/0.0 101:6.0/1.0" },
        { "a delivery moved to another lot as a sale",
          [&] {
              // Lot and type change in one statement: lot 100 must lose the 0.5 it had under the
              // old values, and lot 101 must gain nothing because the row is now a sale.
              execute_sql("UPDATE inventory_movements SET lot_id = 101, movement_type = 'sale' "
                          "WHERE lot_id = 100 AND quantity = 0.5");
          },
          "100:10.0/0.0 101:6.0/1.0" },
        { "a lot whose deliveries are all undone",
          [&] { execute_sql("DELETE FROM inventory_movements WHERE lot_id = 101 AND movement_type = 'incoming'"); },
          "100:10.0/0.0" },
        { "a bought lot taken for one made here",
          [&] { execute_sql("UPDATE lots SET lot_type = 'internal' WHERE id = 100"); }, "" },
        { "and back", [&] { execute_sql("UPDATE lots SET lot_type = 'incoming' WHERE id = 100"); }, "100:10.0/0.0" },
    };
    for (auto const& step : steps) {
        step.change();
        // A lot whose last delivery is undone has no entry at all, even with 1.0 still placed. A
        // lot turned internal has none either, which is why one step expects an empty text.
        EXPECT_EQ(placement_totals(), step.totals) << step.label;
        // The fresh sum must agree to the last bit, so the kept totals may not gather rounding
        // errors of their own over the chain of changes.
        EXPECT_EQ(placement_totals(), recomputed_placement_totals()) << step.label;
        // The groups are built on these totals, so the same steps also check that a changed total
        // reaches its group.
        EXPECT_EQ(lot_groups(), recomputed_lot_groups()) << step.label;
    }
}

// The whole list, longer than one piece of the LAN's answer, reaches both
// doors as the text its rows' document dumps: written while the rows are
// read. A statement that cannot run is a 500, not a cut connection.
TEST_F(LotStorageTest, TheWholeListIsWrittenWhileItsRowsAreRead)
{
    // Holds characters that JSON must escape (quote, backslash, newline, byte 1) and letters of
    // two and three UTF-8 bytes. It must not contain an apostrophe, since it is pasted between
    // single quotes in the SQL below.
    std::string name = "Farina \" \\ \n caff\xc3\xa8 \x01 \xe2\x82\xac ";
    // Doubling takes the 26 bytes to 3328, the first such length not below 2000. Repeated on some
    // 300 rows, the name makes an answer of about a megabyte.
    while (name.size() < 2000)
        name += name;
    // Adds lots 1001 to 1300 with one delivery each. Dividing the id by 7.0 gives most of them a
    // quantity without a short decimal form, so the doors must also agree on how they write
    // numbers.
    execute_sql(fmt::format(
        "UPDATE foods SET name = '{}' WHERE id = 100;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
        "INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, unit_of_measure_id, "
        "status_id, created_by) SELECT 1000 + i, 'g' || i, 100, 'G-' || i, 100, 'incoming', '2031-01-01', 100, 1, 1 "
        "FROM n;"
        "INSERT INTO inventory_movements (lot_id, movement_type, quantity, unit_of_measure_id, movement_date, "
        "origin_id, "
        "origin_kind, created_by, updated_at, updated_by) SELECT id, 'incoming', id / 7.0, 100, '2029-02-01', 9, "
        "'delivery_document', 1, '', 1 FROM lots WHERE id >= 1000",
        name));
    std::vector<LotStorageOverview> rows;
    ASSERT_TRUE(lot_service::list_lots_to_allocate(pool()).each([&](auto const& row) { rows.push_back(row); }));
    // 300 new lots with one row each, flour's two open placements and sugar's single unplaced row
    // make 303; the bread lot is not listed.
    ASSERT_EQ(rows.size(), 303U);
    auto const expected = records::json_text(rows);
    // The text has to span more than two pieces, or the comparisons below would not cover joins
    // between pieces.
    ASSERT_GT(expected.size(), 2 * web::PiecewiseBody::kPieceSize);

    auto const answer = raw_call("get_lot_storage");
    ASSERT_TRUE(answer);
    // The command can answer a document or finished JSON text. The text form is required here, so
    // that the comparison is byte for byte, with no parsing that could hide a difference.
    auto const* ready = std::get_if<commands::JsonText>(&*answer);
    ASSERT_TRUE(ready) << "answered a document";
    EXPECT_EQ(ready->text(), expected);
    testing::HttpsClient client(m_port);
    auto const reply = client.get("/api/lot-storage", m_token);
    ASSERT_TRUE(reply);
    // Chunked encoding means the body was sent without announcing its length first. The client has
    // joined the chunks again, so the body can be compared whole.
    EXPECT_EQ(reply->header(testing::http::field::transfer_encoding), "chunked");
    EXPECT_EQ(reply->body, expected);

    // The list reads the unit types from this table, so with the table renamed its statement
    // cannot run. The failure comes before the first row, while the route can still choose its
    // status.
    execute_sql("ALTER TABLE storage_unit_type RENAME TO storage_unit_type_gone");
    EXPECT_EQ(refused("get_lot_storage"), Json("Si è verificato un errore di lettura nella base di dati"));
    expect_replies({ { Verb::get, "/api/lot-storage", std::nullopt, 500, "Database error" } });
}

// The storage list pages through lot groups kept beside the lots: each edit
// that moves a lot between groups, changes what a group received or placed,
// or removes a lot keeps its group rows what grouping the lots gives.
TEST_F(LotStorageTest, LotGroupsFollowEveryChangeOfLotsAndPlacements)
{
    // Flour lacks 1 kg (9 of 10 placed) and sugar all 10, so each group starts with one short lot.
    // Bread, made here, has no group.
    EXPECT_EQ(lot_groups(), "100/100/A-1 Farina: '2030-01-01' 10.0 1; 101/100/B-1 Zucchero: '2030-02-01' 10.0 1");
    auto const incoming = [](std::int64_t lot_id, char const* quantity) {
        return fmt::format("INSERT INTO inventory_movements (lot_id, movement_type, quantity, movement_date, "
                           "origin_id, origin_kind, created_by, updated_at, updated_by) "
                           "VALUES ({}, 'incoming', {}, '2029-01-04', 9, 'delivery_document', 1, '', 1)",
                           lot_id, quantity);
    };
    // The empty expiry matters: it makes '' the earliest expiry of any group the lot joins, and
    // that group's real date must come back once the lot leaves.
    auto const new_lot = [](std::int64_t id, char const* number, std::int64_t food_id) {
        return fmt::format("INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, "
                           "unit_of_measure_id, status_id, created_by) "
                           "VALUES ({0}, 'n{0}', 100, '{1}', {2}, 'incoming', '', 100, 1, 1)",
                           id, number, food_id);
    };
    auto const tolerance = lot_storage_repository::kPlacementTolerance;
    struct Step {
        char const* label;
        std::function<void()> change;
        char const* groups;
    };
    // Most steps follow lot 103: it joins A-1 (10 + 2 = 12 received), leaves for A-2, joins
    // sugar's B-1 (again 12), then forms a group under supplier 101. Each time the group it leaves
    // must return to its former sum, short count and earliest expiry, and a group left without
    // lots must disappear.
    std::vector<Step> const steps {
        { "a second lot with the same food, supplier and number joins the group, still unplaced",
          [&] { execute_sql(new_lot(103, "A-1", 100) + ";" + incoming(103, "2")); },
          "100/100/A-1 Farina: '' 12.0 2; 101/100/B-1 Zucchero: '2030-02-01' 10.0 1" },
        { "placed whole, the older lot stays short",
          [&] {
              // The request names lot 103 alone, so lot 100 keeps its 9 of 10 kg and the group
              // goes from two short lots to one.
              ok("set_lot_storage", { { "lotStorage", { placement(103, 200, 2) } } });
          },
          "100/100/A-1 Farina: '' 12.0 1; 101/100/B-1 Zucchero: '2030-02-01' 10.0 1" },
        { "short by half the tolerance, a lot counts as placed",
          [&] {
              // Lot 100 lacks half the tolerance and counts as placed; lot 101 lacks twice the
              // tolerance and stays short. Together they hold the limit between those two amounts.
              ok("set_lot_storage",
                 { { "lotStorage",
                     { placement(100, 200, 10 - tolerance / 2), placement(101, 200, 10 - 2 * tolerance) } } });
          },
          "100/100/A-1 Farina: '' 12.0 0; 101/100/B-1 Zucchero: '2030-02-01' 10.0 1" },
        { "its placement closed, it awaits storage again",
          [&] {
              // The allocation above left lot 100 a single open placement, and this end date marks
              // it, so the next step can find and reopen exactly that row.
              execute_sql("UPDATE lot_storage SET end_date = '2029-02-01' WHERE lot_id = 100 AND end_date IS NULL");
          },
          "100/100/A-1 Farina: '' 12.0 1; 101/100/B-1 Zucchero: '2030-02-01' 10.0 1" },
        { "and reopened, no longer",
          [&] { execute_sql("UPDATE lot_storage SET end_date = NULL WHERE lot_id = 100 AND end_date = '2029-02-01'"); },
          "100/100/A-1 Farina: '' 12.0 0; 101/100/B-1 Zucchero: '2030-02-01' 10.0 1" },
        { "the newer lot renumbered leaves for a group of its own",
          [&] { execute_sql("UPDATE lots SET number = 'A-2' WHERE id = 103"); },
          "100/100/A-1 Farina: '2030-01-01' 10.0 0; 100/100/A-2 Farina: '' 2.0 0; 101/100/B-1 Zucchero: '2030-02-01' "
          "10.0 1" },
        { "another food and number take it into the sugar's group",
          [&] { execute_sql("UPDATE lots SET number = 'B-1', food_id = 101 WHERE id = 103"); },
          "100/100/A-1 Farina: '2030-01-01' 10.0 0; 101/100/B-1 Zucchero: '' 12.0 1" },
        { "another supplier takes it out again",
          [&] { execute_sql("UPDATE lots SET supplier_id = 101 WHERE id = 103"); },
          "100/100/A-1 Farina: '2030-01-01' 10.0 0; 101/100/B-1 Zucchero: '2030-02-01' 10.0 1; 101/101/B-1 Zucchero: "
          "'' 2.0 0" },
        { "a lot taken for one made here leaves its group",
          [&] { execute_sql("UPDATE lots SET lot_type = 'internal' WHERE id = 101"); },
          "100/100/A-1 Farina: '2030-01-01' 10.0 0; 101/101/B-1 Zucchero: '' 2.0 0" },
        { "and back", [&] { execute_sql("UPDATE lots SET lot_type = 'incoming' WHERE id = 101"); },
          "100/100/A-1 Farina: '2030-01-01' 10.0 0; 101/100/B-1 Zucchero: '2030-02-01' 10.0 1; 101/101/B-1 Zucchero: "
          "'' 2.0 0" },
        { "a lot's expiry moved moves its group's earliest",
          [&] { execute_sql("UPDATE lots SET expiration_date = '2029-06-01' WHERE id = 101"); },
          "100/100/A-1 Farina: '2030-01-01' 10.0 0; 101/100/B-1 Zucchero: '2029-06-01' 10.0 1; 101/101/B-1 Zucchero: "
          "'' 2.0 0" },
        { "a placement deleted", [&] { execute_sql("DELETE FROM lot_storage WHERE lot_id = 103"); },
          "100/100/A-1 Farina: '2030-01-01' 10.0 0; 101/100/B-1 Zucchero: '2029-06-01' 10.0 1; 101/101/B-1 Zucchero: "
          "'' 2.0 1" },
        { "a delivery undone and its lot deleted",
          [&] { execute_sql("DELETE FROM inventory_movements WHERE lot_id = 103; DELETE FROM lots WHERE id = 103"); },
          "100/100/A-1 Farina: '2030-01-01' 10.0 0; 101/100/B-1 Zucchero: '2029-06-01' 10.0 1" },
        { "a lot deleted while its totals remain (references not enforced)",
          [&] {
              execute_sql("PRAGMA foreign_keys = OFF; DELETE FROM lot_storage WHERE lot_id = 101; "
                          "DELETE FROM lots WHERE id = 101; PRAGMA foreign_keys = ON");
          },
          "100/100/A-1 Farina: '2030-01-01' 10.0 0" },
        { "a food renamed", [&] { execute_sql("UPDATE foods SET name = 'Farina 00' WHERE id = 100"); },
          "100/100/A-1 Farina 00: '2030-01-01' 10.0 0" },
    };
    for (auto const& step : steps) {
        step.change();
        EXPECT_EQ(lot_groups(), step.groups) << step.label;
        // The written text fixes what each change should give; the regrouping checks that the kept
        // rows still equal what the lots, totals and food names say now.
        EXPECT_EQ(lot_groups(), recomputed_lot_groups()) << step.label;
    }
}

// A file made before the template kept the lot groups, or that keeps them
// in an earlier shape, gets them anew, filled from its lots, when it is
// opened; the storage list answers as before and the groups follow later
// edits.
TEST_F(LotStorageTest, FileWithoutCurrentLotGroupsGetsThemFilledWhenOpened)
{
    // Sugar at 4 of 10 kg and flour at 9 of 10 leave both groups short, so both are in the
    // awaiting window saved here for comparison.
    ok("set_lot_storage", { { "lotStorage", { placement(101, 201, 4) } } });
    auto const before = ok("get_lot_storage", { { "limit", 5 }, { "awaiting", true } });
    auto const without = std::string(testing::kWithoutLotGroups);
    // The second case runs the same removal and then adds the earlier shape. It works on the file
    // that the first pass has already brought up to date, so the loop also covers a repeated
    // migration.
    for (auto const& earlier : { without, without + "; " + testing::kEarlierLotGroups }) {
        SCOPED_TRACE(earlier);
        execute_sql(earlier);
        {
            auto connection = pool().acquire();
            ASSERT_TRUE(connection);
            // ASSERT_TRUE checks that the question could be answered, EXPECT_FALSE the answer
            // itself: both old states must be recognised as not current.
            auto const current = db::migrations::is_current(**connection);
            ASSERT_TRUE(current);
            EXPECT_FALSE(*current);
        }
        ASSERT_TRUE(db::migrations::run_migrations(pool()));
        // Compared straight after the migration, before a lot is edited, so the groups must have
        // been filled from the rows already in the file.
        EXPECT_EQ(lot_groups(), "100/100/A-1 Farina: '2030-01-01' 10.0 1; 101/100/B-1 Zucchero: '2030-02-01' 10.0 1");
        EXPECT_EQ(lot_groups(), recomputed_lot_groups());
        EXPECT_EQ(ok("get_lot_storage", { { "limit", 5 }, { "awaiting", true } }), before);
        // An edit made after the migration shows that the groups are kept up to date again and
        // were not just filled once.
        execute_sql("UPDATE lots SET expiration_date = '2029-12-01' WHERE id = 101");
        EXPECT_EQ(lot_groups(), "100/100/A-1 Farina: '2030-01-01' 10.0 1; 101/100/B-1 Zucchero: '2029-12-01' 10.0 1");
        // Puts the date back, so the second pass can use the same expected texts and the same
        // saved answer.
        execute_sql("UPDATE lots SET expiration_date = '2030-02-01' WHERE id = 101");
    }
}

// A window of groups comes in the order in which the whole list, by expiry,
// food and number, first names each group: a group without expiry first, a
// group where its earliest lot falls, groups alike in all three by their key.
TEST_F(LotStorageTest, WindowsListGroupsWhereTheirEarliestLotComes)
{
    // Lots 103 and 104 form one group that its undated lot brings to the front. Lots 106 and 107
    // equal A-1 in expiry, food name and number, and differ from it by supplier or food id alone.
    // Lot 109 pulls B-1 forward from 2030-02-01 to 2029-12-01. Lot 110 receives 0 and must not be
    // listed.
    execute_sql(
        "INSERT INTO foods (id, food_uuid, gtin, name, default_unit_of_measure_id, category_id, producer_id, country, "
        "created_by) VALUES (102, 'f3', '8003', 'Farina', 100, 1, 101, 'IT', 1);"
        "INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, unit_of_measure_id, "
        "status_id, created_by) VALUES "
        "(103, 'u4', 100, 'D-1', 100, 'incoming', '2031-01-01', 100, 1, 1),"
        "(104, 'u5', 100, 'D-1', 100, 'incoming', '', 100, 1, 1),"
        "(105, 'u6', 100, 'C-1', 100, 'incoming', '', 100, 1, 1),"
        "(106, 'u7', 101, 'A-1', 100, 'incoming', '2030-01-01', 100, 1, 1),"
        "(107, 'u8', 100, 'A-1', 102, 'incoming', '2030-01-01', 100, 1, 1),"
        "(108, 'u9', 100, 'A-0', 101, 'incoming', '2030-01-01', 100, 1, 1),"
        "(109, 'u10', 100, 'B-1', 101, 'incoming', '2029-12-01', 100, 1, 1),"
        "(110, 'u11', 100, 'E-1', 100, 'incoming', '', 100, 1, 1);"
        "INSERT INTO inventory_movements (lot_id, movement_type, quantity, unit_of_measure_id, movement_date, "
        "origin_id, origin_kind, created_by, updated_at, updated_by) "
        "SELECT id, 'incoming', IIF(id = 110, 0, 1), 100, '2029-01-04', 3, 'delivery_document', 1, '', 1 "
        "FROM lots WHERE id > 102");
    // "number food/supplier: lots" of each group, its lots by expiry.
    auto const groups = [](Json const& answer) {
        std::vector<std::string> listed;
        for (auto const& group : answer["rows"]) {
            auto const& first = group["rows"][0];
            auto line = fmt::format("{} {}/{}:", first["lot_number"].get<std::string>(), first["food_id"].dump(),
                                    first["supplier_id"].dump());
            // A lot id is added once per row, so lot 100, with two open placements, appears twice
            // in its group.
            for (auto const& row : group["rows"])
                line += " " + row["lot_id"].dump();
            listed.push_back(line);
        }
        return listed;
    };
    using Groups = std::vector<std::string>;
    // A-0 comes last although its number is the lowest: among groups of the same expiry the food
    // name is compared before the number, and Farina sorts before Zucchero.
    Groups const every { "C-1 100/100: 105", "D-1 100/100: 104 103", "B-1 101/100: 109 101", "A-1 100/100: 100 100",
                         "A-1 100/101: 106", "A-1 102/100: 107",     "A-0 101/100: 108" };
    // Windows of 3 start at offsets 0, 3 and 6, so the last holds a single group; 1 and 7 are the
    // extremes. Joined together, the windows must give each group once, with none skipped or
    // repeated at a boundary.
    for (int const limit : { 1, 3, 7 }) {
        Groups windows;
        for (int offset = 0; offset < 7; offset += limit) {
            auto const answer = ok("get_lot_storage", { { "offset", offset }, { "limit", limit } });
            EXPECT_EQ(answer["total"], 7);
            auto const window = groups(answer);
            windows.insert(windows.end(), window.begin(), window.end());
        }
        EXPECT_EQ(windows, every) << "windows of " << limit;
    }
    // A search and the groups awaiting storage keep the same order.
    EXPECT_EQ(groups(ok("get_lot_storage", { { "limit", 9 }, { "search", "farina" } })),
              (Groups { "C-1 100/100: 105", "D-1 100/100: 104 103", "A-1 100/100: 100 100", "A-1 100/101: 106",
                        "A-1 102/100: 107" }));
    // D-1 is ordered as undated because of lot 104, yet it is found by the year of lot 103: the
    // order and the search do not use the same expiry.
    EXPECT_EQ(groups(ok("get_lot_storage", { { "limit", 9 }, { "search", "2031" } })),
              (Groups { "D-1 100/100: 104 103" }));
    // Both placements cover what was received (1 of 1 and 10 of 10), so C-1 and the A-1 group of
    // food 100 and supplier 100 no longer await storage. The others keep their order.
    ok("set_lot_storage", { { "lotStorage", { placement(105, 200, 1), placement(100, 200, 10) } } });
    EXPECT_EQ(groups(ok("get_lot_storage", { { "limit", 9 }, { "awaiting", true } })),
              (Groups { "D-1 100/100: 104 103", "B-1 101/100: 109 101", "A-1 100/101: 106", "A-1 102/100: 107",
                        "A-0 101/100: 108" }));
    // A renamed food moves its groups among those of the same expiry.
    execute_sql("UPDATE foods SET name = 'Avena' WHERE id = 101");
    // Offset 3 skips C-1, D-1 and B-1, whose expiries already put them first. Among the groups of
    // 2030-01-01 sugar, now Avena, sorts before Farina. Lot 100 shows once because one placement
    // has replaced its two.
    EXPECT_EQ(groups(ok("get_lot_storage", { { "offset", 3 }, { "limit", 9 } })),
              (Groups { "A-0 101/100: 108", "A-1 100/100: 100", "A-1 100/101: 106", "A-1 102/100: 107" }));
}

TEST_F(LotStorageTest, RoutesServeTheSameServices)
{
    // The route takes a bare array, not one wrapped in lotStorage as the command does. A body that
    // does not fit the record type gives 422, a quantity over the limit (11 of 10) gives 500 with
    // the service's message, and a unit id that is not a number gives 400.
    expect_replies({
        { Verb::post, "/api/lot-storage", Json::array({ placement(100, 200, 10) }).dump(), 200,
          "Lotto allocato correttamente." },
        { Verb::post, "/api/lot-storage", "[]", 200, "Lotto allocato correttamente." },
        { Verb::post, "/api/lot-storage", Json::array({ placement(100, 200, 11) }).dump(), 500,
          "Validation error: La quantità allocata supera la quantità ricevuta del lotto." },
        { Verb::post, "/api/lot-storage", R"([{"lot_id":100}])", 422,
          "Failed to deserialize the JSON body into the target type: " },
        { Verb::post, "/api/lot-storage", "{}", 422, "Failed to deserialize the JSON body into the target type" },
        { Verb::get, "/api/lot-storage/by-storage/200", std::nullopt, 200, R"([{"lot_id":100,)" },
        { Verb::get, "/api/lot-storage/by-storage/abc", std::nullopt, 400, "" },
        { Verb::get, "/api/lot-storage", std::nullopt, 200, R"([{"lot_id":100,"lot_number":"A-1",)" },
        { Verb::get, "/api/lot-storage", std::nullopt, 401, "Accesso non autorizzato", false },
    });
    // The first request alone changed the table: its 10 kg replaced flour's three rows. The empty
    // array and the refused bodies left nothing behind.
    EXPECT_EQ(placements(), "102 200 5.0 open; 100 200 10.0 open");
}

} // namespace
} // namespace quorbel
