#include "repositories/audit_log_repository.hpp"
#include "repositories/production_batch_repository.hpp"
#include "repositories/quality_control_repository.hpp"
#include "support/lot_fixture.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace quorbel {
namespace {

using commands::Json;
using testing::query_escaped;
using Names = std::set<std::string>;

// Three production batches of the own-foods history and three quality
// controls, all inspected by Àngela Verdi:
//  - "Turno-7": 25.125 kg (a rounding tie, shown "25,13") of lot "AB12" of
//    "Caffè Società", made 04/05/2026, expiring 30/06/2025, noted "Forno
//    nuovo";
//  - "Turno-8": 3.5 pz of lot "CD34" of "Farina" (GTIN 8001, which no row
//    shows), made 20/07/2026, expiring 15/01/2027;
//  - "Turno-9": lot "EF56" of "Farina" in kg without output movement,
//    made 03/02/2025, its expiry stored as sent ("Fine stagione");
//  - "QC-A" of 15/01/2026, one lot partly accepted ("PARZIALE");
//  - "QC-B" of 14/11/2025, three lots, one of them rejected ("RESPINTO");
//  - "QC-C" of 19/05/2026, no lot ("ACCETTATO").
// The dates hold no "3", so that "3" is found only in QC-B's number of lots.
class OwnFoodListsTest : public testing::LanRoutesOn<testing::LotFixture> {
protected:
    void SetUp() override
    {
        LanRoutesOn::SetUp();
        auto const caffe = add_food("8009", "Caffè Società");
        auto const user = std::to_string(m_user);
        auto const lot_ab = add_lot("AB12", "2025-06-30", caffe);
        auto const lot_cd = add_lot("CD34", "2027-01-15");
        auto const lot_ef = add_lot("EF56", "Fine stagione");
        add_movement(lot_ab, inventory_repository::MovementType::ProductionOutput, 25.125,
                     { inventory_repository::OriginKind::ProductionBatch, 1 });
        add_movement(lot_cd, inventory_repository::MovementType::ProductionOutput, 3.5,
                     { inventory_repository::OriginKind::ProductionBatch, 2 });
        execute_sql(fmt::format(
            "UPDATE users SET first_name = 'Àngela', last_name = 'Verdi' WHERE id = {0};"
            "UPDATE lots SET unit_of_measure_id = {1} WHERE id = {2};"
            "INSERT INTO production_batches (id, batch_code, output_lot_id, production_date, responsible_user_id, "
            "notes, created_at) VALUES (1, 'Turno-7', {4}, '2026-05-04', {0}, 'Forno nuovo', '2026-05-04 08:00:00'),"
            "(2, 'Turno-8', {2}, '2026-07-20', {0}, NULL, '2026-07-20 08:00:00'),"
            "(3, 'Turno-9', {3}, '2025-02-03', {0}, NULL, '2025-02-03 08:00:00');"
            "INSERT INTO quality_controls (id, protocol_number, inspector_user_id, inspection_date, notes) VALUES "
            "(1, 'QC-A', {0}, '2026-01-15', 'Verifica mensile'), (2, 'QC-B', {0}, '2025-11-14', NULL),"
            "(3, 'QC-C', {0}, '2026-05-19', NULL);"
            "INSERT INTO quality_control_lots (quality_control_id, lot_id, controlled_quantity, accepted_quantity, "
            "outcome) VALUES (1, {4}, 2, 1, 'partially_accepted'), (2, {4}, 2, 0, 'rejected'), "
            "(2, {2}, 2, 2, 'accepted'), (2, {3}, 1, 1, 'accepted');",
            user, m_pieces, lot_cd, lot_ef, lot_ab));
    }

    // The rows a list's window (`field` of each) holds for the search, at
    // the desktop and, where the list has a route, over the LAN, each with
    // the count of its matches; both doors must agree.
    Names found(std::string const& command, std::string const& route, std::string const& field,
                std::string const& search, Json const& filter = Json::object())
    {
        Json arguments { { "limit", 50 }, { "search", search } };
        std::string target = route + "?limit=50&search=" + query_escaped(search);
        for (auto const& [key, value] : filter.items()) {
            arguments[key] = value;
            target += "&" + key + "=" + value.dump();
        }
        auto const desktop = call(command, arguments);
        EXPECT_TRUE(desktop) << command << " " << arguments.dump();
        auto const answer = desktop ? *desktop : Json::object();
        Names names;
        for (auto const& row : answer.value("rows", Json::array()))
            names.insert(row.at(field).is_string() ? row.at(field).get<std::string>() : row.at(field).dump());
        EXPECT_EQ(answer.value("total", std::int64_t { -1 }), static_cast<std::int64_t>(names.size()))
            << command << " \"" << search << "\"";
        if (route.empty())
            return names;
        auto const reply = testing::HttpsClient(m_port).get(target, m_token);
        EXPECT_TRUE(reply && reply->status == 200) << target;
        EXPECT_EQ(reply ? Json::parse(reply->body) : Json(), answer) << target;
        return names;
    }

    void set_desktop_language(std::string const& language)
    {
        ASSERT_TRUE(call("set_locale", { { "locale", language } })) << language;
        wait_for_search_texts();
    }
};

struct SearchCase {
    std::string language;
    std::string text;
    Names rows;
};

// Every cell the history shows, as it shows it (the quantity rounded half
// away from zero, the unit alone, dates in the desktop language, an expiry
// stored as sent), finds exactly the batches that show it; stored forms,
// the other rounding and the food's GTIN find none.
TEST_F(OwnFoodListsTest, TheHistoryFindsTheBatchesThatShowTheText)
{
    std::vector<SearchCase> const cases {
        { "it", "TURNO-", { "Turno-7", "Turno-8", "Turno-9" } },
        { "it", "04/05/2026", { "Turno-7" } },
        { "it", "07/2026", { "Turno-8" } },
        { "it", "2025", { "Turno-7", "Turno-9" } },
        { "it", "società", { "Turno-7" } },
        { "it", "ab1", { "Turno-7" } },
        { "it", "25,13", { "Turno-7" } },
        { "it", "3,50", { "Turno-8" } },
        { "it", "kg", { "Turno-7", "Turno-9" } },
        { "it", "PZ", { "Turno-8" } },
        { "it", "30/06/2025", { "Turno-7" } },
        { "it", "fine stag", { "Turno-9" } },
        { "it", "RNO NU", { "Turno-7" } },
        { "it", "25,12", {} },
        { "it", "25.125", {} },
        { "it", "25.13", {} },
        { "it", "2026-05-04", {} },
        { "it", "08:00", {} },
        { "it", "8001", {} },
        { "en", "05/04/2026", { "Turno-7" } },
        { "en", "25.13", { "Turno-7" } },
        { "en", "25,13", {} },
        { "en", "01/15/2027", { "Turno-8" } },
        { "de", "04.05.2026", { "Turno-7" } },
        { "de", "25,13", { "Turno-7" } },
    };
    for (auto const& [language, text, rows] : cases) {
        set_desktop_language(language);
        EXPECT_EQ(found("get_production_history", "/api/own-foods/productions", "batch_code", text), rows)
            << language << " \"" << text << "\"";
    }
}

// The list of controls finds a control by its protocol, its date as shown,
// its inspector, its number of lots and its outcome badge, and by no lot or
// note it does not show; the controls that did not accept a lot are its
// subset; the recall's choice by its option alone.
TEST_F(OwnFoodListsTest, TheControlsFindWhatTheirRowOrOptionShows)
{
    Json const not_accepted { { "notAccepted", true } };
    Json const choice { { "notAccepted", true }, { "recallChoice", true } };
    struct Case {
        std::string language;
        std::string text;
        Names in_list;
        Names not_accepted;
        Names in_choice;
    };
    std::vector<Case> const cases {
        { "it", "qc-", { "1", "2", "3" }, { "1", "2" }, { "1", "2" } },
        { "it", "15/01/2026", { "1" }, { "1" }, { "1" } },
        { "it", "11/2025", { "2" }, { "2" }, { "2" } },
        { "it", "ÀNGELA VERDI", { "1", "2", "3" }, { "1", "2" }, {} },
        { "it", "3", { "2" }, { "2" }, {} },
        { "it", "PARZIALE", { "1" }, { "1" }, {} },
        { "it", "respinto", { "2" }, { "2" }, {} },
        { "it", "ACCETT", { "3" }, {}, {} },
        { "it", "QC-A del 15", {}, {}, { "1" } },
        { "it", "2026-01-15", {}, {}, {} },
        { "it", "AB12", {}, {}, {} },
        { "it", "CAFFÈ", {}, {}, {} },
        { "it", "MENSILE", {}, {}, {} },
        { "en", "01/15/2026", { "1" }, { "1" }, { "1" } },
        { "en", "PARTIAL", { "1" }, { "1" }, {} },
        { "en", "QC-A of 01/15", {}, {}, { "1" } },
        { "en", "PARZIALE", {}, {}, {} },
    };
    for (auto const& [language, text, in_list, refused, in_choice] : cases) {
        set_desktop_language(language);
        EXPECT_EQ(found("get_qcs", "/api/own-foods/qcs", "id", text), in_list)
            << language << " list \"" << text << "\"";
        EXPECT_EQ(found("get_qcs", "/api/own-foods/qcs", "id", text, not_accepted), refused)
            << language << " not accepted \"" << text << "\"";
        EXPECT_EQ(found("get_qcs", "/api/own-foods/qcs", "id", text, choice), in_choice)
            << language << " choice \"" << text << "\"";
    }
}

// Each column of the three descriptions, by a text only its cell shows on
// the fixture: the list finds the row by it exactly where it searches that
// column. A column a description adds needs a case here, and one dropped
// from a search fails its case.
TEST_F(OwnFoodListsTest, EveryDescribedColumnIsSearchedAsItsListSays)
{
    execute_sql("INSERT INTO audit_logs (table_name, record_id, operation, user_id, created_at) "
                "VALUES ('production_batches', '4077', 'DELETE', 1, '2026-12-17 08:30:00.000')");
    struct Cell {
        std::string text;
        Names rows;
    };
    struct DescribedList {
        db::ListDescription const* list;
        std::string command;
        std::string route;
        std::string field;
        std::map<std::string, Cell, std::less<>> cells;
        Json filter = Json::object();
    };
    std::vector<DescribedList> const lists {
        { &production_batch_repository::history_list,
          "get_production_history",
          "/api/own-foods/productions",
          "batch_code",
          { { "codice-batch", { "urno-8", { "Turno-8" } } },
            { "checks-list-date-th", { "20/07", { "Turno-8" } } },
            { "companies-new-company-name-th", { "ffè soc", { "Turno-7" } } },
            { "lotto-prodotto", { "EF5", { "Turno-9" } } },
            { "quantita", { "5,1", { "Turno-7" } } },
            { "lotin-food-in-list-um-th", { "pz", { "Turno-8" } } },
            { "scadenza", { "01/2027", { "Turno-8" } } },
            { "note", { "forno", { "Turno-7" } } } } },
        { &quality_control_repository::control_list,
          "get_qcs",
          "/api/own-foods/qcs",
          "id",
          { { "protocollo", { "QC-C", { "3" } } },
            { "checks-list-date-th", { "19/05", { "3" } } },
            { "operatore", { "a verdi", { "1", "2", "3" } } },
            { "n-lotti", { "3", { "2" } } },
            { "esito-2", { "accettato", { "3" } } } } },
        { &quality_control_repository::recall_choice_list,
          "get_qcs",
          "/api/own-foods/qcs",
          "id",
          { { "controllo-qualita-solo-qc-non-accettati", { "B del 14/1", { "2" } } } },
          { { "notAccepted", true }, { "recallChoice", true } } },
        { &audit_log_repository::journal_list,
          "get_audit_logs",
          "",
          "record_id",
          { { "table_name", { "ON_BATCH", { "4077" } } },
            { "record_id", { "407", { "4077" } } },
            { "operation", { "delet", { "4077" } } },
            { "created_at", { "12-17 08:3", { "4077" } } } } },
    };
    for (auto const& [list, command, route, field, cells, filter] : lists) {
        for (auto const& column : list->columns) {
            auto const cell = cells.find(column.heading);
            ASSERT_NE(cell, cells.end()) << command << " " << column.heading;
            auto const& [text, rows] = cell->second;
            EXPECT_EQ(found(command, route, field, text, filter), column.searched ? rows : Names {})
                << command << " " << column.heading << " \"" << text << "\"";
        }
    }
}

// A print reads its part of the rows in the list's order without a count;
// a window deep in the list counts every match.
TEST_F(OwnFoodListsTest, APrintPartReadsItsRowsAndAWindowCountsEveryMatch)
{
    for (auto const& [command, field, rows] :
         { std::tuple { "get_production_history", "batch_code", std::vector<std::string> { "Turno-8", "Turno-7" } },
           std::tuple { "get_qcs", "protocol_number", std::vector<std::string> { "QC-C", "QC-A" } } }) {
        auto const part = call(command, { { "limit", 2 }, { "printPart", true } });
        ASSERT_TRUE(part) << command;
        std::vector<std::string> listed;
        for (auto const& row : (*part)["rows"])
            listed.push_back(row.at(field).get<std::string>());
        EXPECT_EQ(listed, rows) << command;
        auto const deep = call(command, { { "limit", 1 }, { "offset", 1 } });
        ASSERT_TRUE(deep) << command;
        EXPECT_EQ((*deep)["rows"][0].at(field), Json(rows[1])) << command;
        EXPECT_EQ((*deep)["total"], Json(3)) << command;
    }
}

} // namespace
} // namespace quorbel
