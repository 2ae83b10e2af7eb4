#include "db/list_description.hpp"
#include "repositories/lot_repository.hpp"
#include "repositories/lots_rejected_repository.hpp"
#include "repositories/traceability_repository.hpp"
#include "support/https_client.hpp"
#include "support/lot_fixture.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace quorbel {
namespace {

using commands::Json;
using testing::query_escaped;
using Keys = std::set<std::string>;

// The lot lists over a few rows that each show their own texts.
//
// Rejected lots: PR-77 (document DDT 9/A of 15/03/2025, lot LOTX1, barcode
// 8012345, "Mozzarella Bùfala", 25,13 received at a rounding tie, 2,50
// rejected, "Crosta rotta", in kg) and PR-88 (DDT 10/B of 02/11/2024, lot
// LOTY2, no barcode, "Ricotta", 12,00 and 0,50).
//
// Lot groups of the storage tab:
//  - GA-1: two lots of "Farina" from "Molino Rossi", expiring 09/04/2026
//    and 01/02/2026 (the row shows the earlier), 60 and 40 kg received,
//    29,625 and 20 kg placed: "100,00 kg", "49,63%" (a rounding tie);
//  - GB-2: "Mozzarella Bùfala" (GTIN 8002) from "Caseificio Àlto", no
//    expiry, 25,125 kg received and all placed: "25,13 kg", "100,00%";
//  - GC-3: "Farina" from "Caseificio Àlto", 31/12/2025, 7 pz, none placed:
//    "7,00 pz", "0,00%".
// GA-1 and GC-3 await storage.
//
// The internal lot L20240618-A of "Farina", made by a batch of 2024.
class LotListsTest : public testing::LanRoutesOn<testing::LotFixture> {
protected:
    void SetUp() override
    {
        LanRoutesOn::SetUp();
        auto const user = std::to_string(m_user);
        auto const kg = std::to_string(m_kg);
        auto const rejected = [&](std::string const& values) {
            execute_sql("INSERT INTO lots_rejected (delivery_document_number, delivery_document_date, supplier_id, "
                        "supplier_food_barcode, supplier_food_name, supplier_lot_number, received_quantity, "
                        "rejected_quantity, description, protocol_number, unit_of_measure_id, issue_category_id, "
                        "issue_type_id, created_by) VALUES ("
                        + values + ", " + kg + ", " + std::to_string(m_issue_category) + ", "
                        + std::to_string(m_issue_type) + ", " + user + ")");
        };
        rejected("'DDT 9/A', '2025-03-15', " + std::to_string(m_supplier)
                 + ", '8012345', 'Mozzarella Bùfala', 'LOTX1', 25.125, 2.5, 'Crosta rotta', 'PR-77'");
        rejected("'DDT 10/B', '2024-11-02', " + std::to_string(m_supplier)
                 + ", NULL, 'Ricotta', 'LOTY2', 12, 0.5, NULL, 'PR-88'");

        auto const dairy = add_company("Caseificio Àlto");
        auto const mozzarella = add_food("8002", "Mozzarella Bùfala");
        auto const first = received_lot("GA-1", "2026-04-09", m_food, m_supplier, 60, m_kg);
        m_second = received_lot("GA-1", "2026-02-01", m_food, m_supplier, 40, m_kg);
        auto const whole = received_lot("GB-2", "", mozzarella, dairy, 25.125, m_kg);
        m_unplaced = received_lot("GC-3", "2025-12-31", m_food, dairy, 7, m_pieces);
        execute_sql("INSERT INTO storage_units (id, code, name, min_temperature, max_temperature, created_by) "
                    "VALUES (50, 'CX1', 'Cella Prova', 0, 4, "
                    + user + "); INSERT INTO lot_storage (lot_id, storage_unit_id, quantity, start_date) VALUES "
                    + fmt::format("({}, 50, 29.625, '2026-01-01 08:00:00'), ({}, 50, 20, '2026-01-01 08:00:00'), "
                                  "({}, 50, 25.125, '2026-01-01 08:00:00')",
                                  first, m_second, whole));

        auto const internal = received_lot("L20240618-A", "2024-07-18", m_food, m_supplier, 3, m_kg);
        execute_sql("UPDATE lots SET lot_type = 'internal' WHERE id = " + std::to_string(internal)
                    + "; INSERT INTO production_batches (batch_code, output_lot_id, production_date, "
                      "responsible_user_id) VALUES ('B1', "
                    + std::to_string(internal) + ", '2024-06-18', " + user + ")");
    }

    // A lot of `food` from `supplier` with one incoming movement of `received`.
    std::int64_t received_lot(std::string const& number, std::string const& expiry, std::int64_t food,
                              std::int64_t supplier, double received, std::int64_t unit)
    {
        auto const lot = insert(fmt::format(
            "INSERT INTO lots (lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, unit_of_measure_id, "
            "status_id, created_by) VALUES ('u-{0}-{1}', {2}, '{0}', {3}, 'incoming', '{1}', {4}, 1, {5})",
            number, expiry, supplier, food, unit, m_user));
        execute_sql(fmt::format("INSERT INTO inventory_movements (lot_id, movement_type, quantity, unit_of_measure_id, "
                                "movement_date, origin_id, origin_kind, created_by, updated_at, updated_by) VALUES "
                                "({0}, 'incoming', {1}, {2}, '2025-01-01', 1, 'delivery_document', {3}, "
                                "'2025-01-01', {3})",
                                lot, received, unit, m_user));
        return lot;
    }

    struct LotList {
        std::string name;
        std::string command;
        Json arguments;
        // The route and its query, without the window.
        std::string target;
        // The key of a row as each door answers it.
        std::string (*key)(Json const& row);
    };

    static std::string protocol_of(Json const& row) { return row.value("protocol_number", ""); }
    static std::string group_of(Json const& group) { return group["rows"][0].value("lot_number", ""); }
    static std::string number_of(Json const& row) { return row.value("lot_number", ""); }

    std::vector<LotList> lists() const
    {
        return {
            { "rejected", "get_rejected_lots", Json::object(), "/api/rejected-lots?", protocol_of },
            { "storage", "get_lot_storage", Json::object(), "/api/lot-storage?", group_of },
            { "to-allocate", "get_lot_storage", { { "awaiting", true } }, "/api/lot-storage?awaiting=true&", group_of },
            { "supplier-lots",
              "get_supplier_lots",
              { { "supplierId", m_supplier } },
              fmt::format("/api/traceability/supplier-lots?supplier_id={}&", m_supplier),
              number_of },
            { "internal-lots", "get_internal_lots", Json::object(), "/api/traceability/internal-lots?", number_of },
        };
    }

    LotList list_named(std::string const& name) const
    {
        for (auto const& list : lists())
            if (list.name == name)
                return list;
        ADD_FAILURE() << name;
        return {};
    }

    // The keys of the rows a window of the list holds for the search, at the
    // desktop and over the LAN, each door's count held to its rows.
    std::pair<Keys, Keys> found(LotList const& list, std::string const& search)
    {
        auto arguments = list.arguments;
        arguments.update(Json { { "limit", 50 }, { "search", search } });
        auto const keys = [&](Json const& answer, std::string const& door) {
            auto const rows = answer.is_array() ? answer : answer.value("rows", Json::array());
            if (!answer.is_array())
                EXPECT_EQ(answer.value("total", std::int64_t { -1 }), static_cast<std::int64_t>(rows.size()))
                    << list.name << " " << door << " \"" << search << "\"";
            Keys found;
            for (auto const& row : rows)
                found.insert(list.key(row));
            return found;
        };
        auto const desktop = call(list.command, arguments);
        EXPECT_TRUE(desktop) << list.name << " \"" << search << "\" " << desktop.error().dump();
        auto const target = list.target + "limit=50&search=" + query_escaped(search);
        auto const reply = testing::HttpsClient(m_port).get(target, m_token);
        EXPECT_TRUE(reply && reply->status == 200) << target << " " << (reply ? reply->body : "");
        auto const lan = reply && reply->status == 200 ? Json::parse(reply->body) : Json::array();
        return { desktop ? keys(*desktop, "desktop") : Keys { "refused" }, keys(lan, "LAN") };
    }

    void expect_found(std::string const& language, std::string const& list_name, std::string const& search,
                      Keys const& expected)
    {
        auto const list = list_named(list_name);
        EXPECT_EQ(found(list, search), std::make_pair(expected, expected))
            << language << " " << list_name << " \"" << search << "\"";
    }

    void set_desktop_language(std::string const& language)
    {
        ASSERT_TRUE(call("set_locale", { { "locale", language } })) << language;
        wait_for_search_texts();
    }

    // GA-1's lot expiring on 01/02/2026, and GC-3's lot.
    std::int64_t m_second {};
    std::int64_t m_unplaced {};
};

// Each list finds by a piece of what its rows show, as shown in the desktop
// language (dates, quantities at a rounding tie, units alone, percentages,
// a text across a cell's number and unit), exactly the rows that show it;
// never by what they do not show (stored dates, a lot's later expiry, the
// GTIN, the unit of a list without units, the food of a lot number's
// suggestion). Asked at both doors.
TEST_F(LotListsTest, ARowIsFoundByWhatItShowsAndByNothingElse)
{
    struct Case {
        std::string language;
        std::string list;
        std::string search;
        Keys expected;
    };
    Keys const every_group { "GA-1", "GB-2", "GC-3" };
    std::vector<Case> const cases {
        { "it", "rejected", "15/03/2025", { "PR-77" } },
        { "it", "rejected", "03/2025", { "PR-77" } },
        { "it", "rejected", "/11/", { "PR-88" } },
        { "it", "rejected", "pr-", { "PR-77", "PR-88" } },
        { "it", "rejected", "ddt 9/a", { "PR-77" } },
        { "it", "rejected", "LOTX", { "PR-77" } },
        { "it", "rejected", "234", { "PR-77" } },
        { "it", "rejected", "BÙFALA", { "PR-77" } },
        { "it", "rejected", "rotta", { "PR-77" } },
        { "it", "rejected", "25,13", { "PR-77" } },
        { "it", "rejected", "2,50", { "PR-77" } },
        { "it", "rejected", "12,00", { "PR-88" } },
        { "it", "rejected", "0,50", { "PR-88" } },
        { "it", "rejected", "25,12", {} },
        { "it", "rejected", "2025-03-15", {} },
        { "it", "rejected", "kg", {} },
        { "en", "rejected", "03/15/2025", { "PR-77" } },
        { "en", "rejected", "25.13", { "PR-77" } },
        { "en", "rejected", "15/03/2025", {} },
        { "de", "rejected", "15.03.2025", { "PR-77" } },
        { "de", "rejected", "25,13", { "PR-77" } },

        { "it", "storage", "ga-1", { "GA-1" } },
        { "it", "storage", "01/02/2026", { "GA-1" } },
        { "it", "storage", "02/2026", { "GA-1" } },
        { "it", "storage", "09/04/2026", {} },
        { "it", "storage", "2026-02-01", {} },
        { "it", "storage", "31/12/2025", { "GC-3" } },
        { "it", "storage", "molino", { "GA-1" } },
        { "it", "storage", "ÀLTO", { "GB-2", "GC-3" } },
        { "it", "storage", "farina", { "GA-1", "GC-3" } },
        { "it", "storage", "bùfala", { "GB-2" } },
        { "it", "storage", "8002", {} },
        { "it", "storage", "100,00 kg", { "GA-1" } },
        { "it", "storage", "100,00", { "GA-1", "GB-2" } },
        { "it", "storage", "25,13 kg", { "GB-2" } },
        { "it", "storage", "3 k", { "GB-2" } },
        { "it", "storage", "25,12", {} },
        { "it", "storage", "kg", { "GA-1", "GB-2" } },
        { "it", "storage", "pz", { "GC-3" } },
        { "it", "storage", "7,00 pz", { "GC-3" } },
        { "it", "storage", "49,63%", { "GA-1" } },
        { "it", "storage", "49,62", {} },
        { "it", "storage", "100,00%", { "GB-2" } },
        { "it", "storage", "0,00%", { "GB-2", "GC-3" } },
        { "it", "storage", "%", every_group },
        { "en", "storage", "02/01/2026", { "GA-1" } },
        { "en", "storage", "25.13 kg", { "GB-2" } },
        { "en", "storage", "49.63%", { "GA-1" } },
        { "en", "storage", "01/02/2026", {} },
        { "de", "storage", "01.02.2026", { "GA-1" } },
        { "de", "storage", "49,63%", { "GA-1" } },

        { "it", "to-allocate", "farina", { "GA-1", "GC-3" } },
        { "it", "to-allocate", "0,00%", { "GC-3" } },
        { "it", "to-allocate", "kg", { "GA-1" } },
        { "it", "to-allocate", "bùfala", {} },
        { "it", "to-allocate", "%", { "GA-1", "GC-3" } },

        { "it", "supplier-lots", "ga", { "GA-1" } },
        { "it", "supplier-lots", "-", { "GA-1" } },
        { "it", "supplier-lots", "àlto", {} },
        { "it", "supplier-lots", "farina", {} },
        { "it", "supplier-lots", "2026", {} },

        { "it", "internal-lots", "0618-a", { "L20240618-A" } },
        { "it", "internal-lots", "2024", { "L20240618-A" } },
        { "it", "internal-lots", "ga", {} },
        { "it", "internal-lots", "farina", {} },
        { "it", "internal-lots", "18/07/2024", {} },
    };
    for (auto const& c : cases) {
        set_desktop_language(c.language);
        expect_found(c.language, c.list, c.search, c.expected);
    }
}

// Each column of the lot lists' descriptions, by a piece of the text its
// cell shows on one row alone: the search finds that row by it. A column
// the description adds or drops needs its case here.
TEST_F(LotListsTest, EveryDescribedColumnIsSearched)
{
    struct Cell {
        std::string text;
        std::string row;
    };
    struct DescribedList {
        db::ListDescription const* description;
        std::string list;
        std::map<std::string, Cell, std::less<>> cells;
    };
    std::vector<DescribedList> const described {
        { &lots_rejected_repository::rejected_lot_list,
          "rejected",
          { { "lotin-list-ddt-date-th", { "15/03", "PR-77" } },
            { "lotin-rejected-lot-protocol-th", { "r-88", "PR-88" } },
            { "lotin-list-ddt-number-th", { "10/b", "PR-88" } },
            { "checks-list-lot-num-th", { "oty", "PR-88" } },
            { "lotin-food-list-barcode-th", { "80123", "PR-77" } },
            { "checks-check-food-th", { "icott", "PR-88" } },
            { "lotin-list-received-qt-th", { "5,13", "PR-77" } },
            { "lotin-list-rejected-qt-th", { "0,5", "PR-88" } },
            { "lotin-list-description-th", { "crosta", "PR-77" } } } },
        { &lot_repository::lot_storage_list,
          "storage",
          { { "lotin-storage-lot-num-th", { "c-3", "GC-3" } },
            { "checks-check-food-expir-th", { "/12/2025", "GC-3" } },
            { "checks-list-supplier-th", { "rossi", "GA-1" } },
            { "lotin-storage-food-name-th", { "mozz", "GB-2" } },
            { "lotin-storage-food-qt-th", { "13 kg", "GB-2" } },
            { "lotin-storage-perc-storage", { "63%", "GA-1" } } } },
        { &lot_repository::lots_to_allocate_list,
          "to-allocate",
          { { "lotin-storage-lot-num-th", { "c-3", "GC-3" } },
            { "checks-check-food-expir-th", { "01/02", "GA-1" } },
            { "checks-list-supplier-th", { "àlto", "GC-3" } },
            { "lotin-storage-food-name-th", { "FARINA", "GA-1 GC-3" } },
            { "lotin-storage-food-qt-th", { "0 pz", "GC-3" } },
            { "lotin-storage-perc-storage", { "9,63", "GA-1" } } } },
        { &traceability_repository::supplier_lot_picks, "supplier-lots", { { "num-lotto", { "A-", "GA-1" } } } },
        { &traceability_repository::internal_lot_picks,
          "internal-lots",
          { { "num-lotto", { "40618", "L20240618-A" } } } },
    };
    for (auto const& [description, list_name, cells] : described) {
        EXPECT_EQ(description->columns.size(), cells.size()) << list_name;
        auto const list = list_named(list_name);
        for (auto const& column : description->columns) {
            auto const cell = cells.find(column.heading);
            ASSERT_NE(cell, cells.end()) << list_name << " " << column.heading;
            EXPECT_TRUE(column.searched) << list_name << " " << column.heading;
            Keys expected;
            std::istringstream rows(cell->second.row);
            for (std::string row; rows >> row;)
                expected.insert(row);
            EXPECT_EQ(found(list, cell->second.text), std::make_pair(expected, expected))
                << list_name << " " << column.heading << " \"" << cell->second.text << "\"";
        }
    }
}

// What a group shows follows its lots: a placement fills its share, a lot's
// expiry removed leaves the other lot's shown.
TEST_F(LotListsTest, WhatAGroupShowsFollowsItsLots)
{
    auto const placed = call("set_lot_storage",
                             { { "lotStorage",
                                 { { { "id", 0 },
                                     { "lot_id", m_unplaced },
                                     { "storage_unit_id", 50 },
                                     { "quantity", 7 },
                                     { "start_date", "" },
                                     { "end_date", nullptr } } } } });
    ASSERT_TRUE(placed) << placed.error().dump();
    execute_sql("UPDATE lots SET expiration_date = '' WHERE id = " + std::to_string(m_second));
    for (auto const& [list, search, expected] : std::vector<std::tuple<std::string, std::string, Keys>> {
             { "storage", "100,00%", { "GB-2", "GC-3" } },
             { "storage", "0,00%", { "GB-2", "GC-3" } },
             { "to-allocate", "farina", { "GA-1" } },
             { "storage", "09/04/2026", { "GA-1" } },
             { "storage", "01/02/2026", {} },
         })
        expect_found("it", list, search, expected);
}

// A window past the first holds the groups that follow, each once, with
// every row of its lots, and the count of every group that matches: as the
// rows are, and through the kept texts once they are made, for a search of
// one character and of three, and one that only the two dated groups hold.
TEST_F(LotListsTest, GroupWindowsFollowEachOtherWithTheirCount)
{
    // By the earliest expiry of their lots: none first, then 31/12/2025, then 01/02/2026.
    std::vector<std::pair<std::string, std::vector<std::string>>> const cases {
        { "%", { "GB-2 x1", "GC-3 x1", "GA-1 x2" } },
        { ",00", { "GB-2 x1", "GC-3 x1", "GA-1 x2" } },
        { "farina", { "GC-3 x1", "GA-1 x2" } },
    };
    for (auto const kept : { false, true }) {
        if (kept)
            set_desktop_language("it");
        for (auto const& [search, groups] : cases) {
            std::vector<std::string> seen;
            for (std::int64_t const offset : { 0, 1, 2, 3 }) {
                auto const answer = call("get_lot_storage",
                                         { { "offset", offset }, { "limit", 1 }, { "search", search } });
                ASSERT_TRUE(answer) << answer.error().dump();
                EXPECT_EQ((*answer)["total"], groups.size()) << search << " " << offset;
                for (auto const& group : (*answer)["rows"])
                    seen.push_back(group_of(group) + " x" + std::to_string(group["rows"].size()));
            }
            EXPECT_EQ(seen, groups) << (kept ? "kept \"" : "as the rows are \"") << search << "\"";
        }
    }
}

// The kept texts follow a write to each table the lists show: for the
// storage tab a food, a supplier or a unit renamed, a quantity received
// changed, a lot renumbered, its expiry moved, a placement made, completed
// and shrunk, and a lot deleted; a rejected lot changed or deleted. Each time the new text finds
// the row and the old one finds nothing, first as the rows are now (the
// write marked them), then from the kept texts once a write of the program
// has written them again; the desktop language makes them again in its
// forms.
TEST_F(LotListsTest, TheKeptTextsFollowEveryWriteTheyShow)
{
    struct Step {
        std::string write;
        std::string list;
        std::vector<std::pair<std::string, Keys>> found;
    };
    auto const id = [](std::int64_t value) { return std::to_string(value); };
    std::vector<Step> const steps {
        { "UPDATE foods SET name = 'Semola' WHERE id = " + id(m_food),
          "storage",
          { { "semola", { "GA-1", "GC-3" } }, { "farina", {} } } },
        { "UPDATE companies SET legal_name = 'Mulino Bianchi' WHERE id = " + id(m_supplier),
          "storage",
          { { "mulino bianchi", { "GA-1" } }, { "molino", {} } } },
        { "UPDATE units_of_measure SET symbol = 'pezzi' WHERE id = " + id(m_pieces),
          "storage",
          { { "7,00 pezzi", { "GC-3" } }, { "7,00 pz", {} } } },
        { "UPDATE inventory_movements SET quantity = 8 WHERE lot_id = " + id(m_unplaced),
          "storage",
          { { "8,00 pezzi", { "GC-3" } }, { "7,00", {} } } },
        { "UPDATE lots SET number = 'GC-4' WHERE id = " + id(m_unplaced),
          "storage",
          { { "gc-4", { "GC-4" } }, { "gc-3", {} } } },
        { "UPDATE lots SET expiration_date = '2027-05-05' WHERE id = " + id(m_unplaced),
          "storage",
          { { "05/05/2027", { "GC-4" } }, { "31/12/2025", {} } } },
        { "INSERT INTO lot_storage (lot_id, storage_unit_id, quantity, start_date) VALUES (" + id(m_unplaced)
              + ", 50, 2, '2026-01-01 08:00:00')",
          "storage",
          { { "25,00%", { "GC-4" } }, { "0,00%", { "GB-2" } } } },
        // A group placed whole leaves the lots to allocate, and comes back
        // when its placement shrinks: found and counted as it is listed.
        { "UPDATE lot_storage SET quantity = 8 WHERE lot_id = " + id(m_unplaced),
          "to-allocate",
          { { "gc-4", {} }, { "100,00%", {} } } },
        { "UPDATE lot_storage SET quantity = 2 WHERE lot_id = " + id(m_unplaced),
          "to-allocate",
          { { "gc-4", { "GC-4" } }, { "25,00%", { "GC-4" } } } },
        { "DELETE FROM lot_storage WHERE lot_id = " + id(m_second) + "; DELETE FROM inventory_movements WHERE lot_id = "
              + id(m_second) + "; DELETE FROM lots WHERE id = " + id(m_second),
          "storage",
          { { "60,00 kg", { "GA-1" } }, { "100,00 kg", {} }, { "01/02/2026", {} }, { "09/04/2026", { "GA-1" } } } },
        { "UPDATE lots_rejected SET description = 'Muffa', rejected_quantity = 3 WHERE protocol_number = 'PR-77'",
          "rejected",
          { { "muffa", { "PR-77" } }, { "3,00", { "PR-77" } }, { "crosta", {} }, { "2,50", {} } } },
        { "DELETE FROM lots_rejected WHERE protocol_number = 'PR-88'", "rejected", { { "ricotta", {} } } },
    };
    for (auto const& [write, list, searches] : steps) {
        execute_sql(write);
        for (bool const kept : { false, true }) {
            if (kept)
                set_desktop_language("it");
            EXPECT_EQ(scalar("SELECT COUNT(*) FROM list_search_changed") == 0, kept) << write;
            for (auto const& [search, expected] : searches)
                expect_found(write, list, search, expected);
        }
    }
    set_desktop_language("en");
    expect_found("en", "storage", "25.00%", { "GC-4" });
    expect_found("en", "storage", "25,00%", {});
    expect_found("en", "storage", "8.00 pezzi", { "GC-4" });
    expect_found("en", "rejected", "3.00", { "PR-77" });
}

} // namespace
} // namespace quorbel
