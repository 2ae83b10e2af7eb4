#include "repositories/delivery_repository.hpp"
#include "services/list_search_service.hpp"
#include "support/delivery_fixture.hpp"
#include "support/lan_route_test.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace quorbel {
namespace {

using commands::Json;
using testing::query_escaped;

struct Cell {
    std::string text;
    bool found;
};

struct DescribedSearch {
    db::ListDescription const* list;
    Json filter;
    // By the heading of each column of the list and of its lines.
    std::map<std::string, Cell, std::less<>> cells;
    // Texts the rows do not show, or that the search does not look at.
    std::vector<std::string> unfound;
};

// One delivery "DDT1" of 10/01/2025 from "Trasporti Bianchi", received and
// checked by Àngela Verdi on 11/01/2025 (protocol P20250111): 25.125 kg of
// lot CS1 of "Caffè Società" (GTIN 8009, made by "Torrefazione Nera",
// supplied by "Molino Rossi"), 20.375 kg of it accepted, expiring on
// 30/06/2025; and 3 kg of lot ZR9 of "Zucchero Raro" (GTIN 7777) of which
// no stock came in, a line the delivery list does not draw.
class DeliveryListTest : public testing::LanRoutesOn<testing::DeliveryFixture> {
protected:
    void SetUp() override
    {
        LanRoutesOn::SetUp();
        auto const received = receive(delivery(
            { line(food_json(0, "8009", "Caffè Società"), "CS1", 25.125, 20.375, "partially_accepted",
                   issue(m_issue_type)),
              line(food_json(0, "7777", "Zucchero Raro"), "ZR9", 3, 1, "partially_accepted", issue(m_issue_type)) }));
        ASSERT_TRUE(received) << received.error().dump();
        execute_sql("UPDATE users SET first_name = 'Àngela', last_name = 'Verdi' WHERE id = " + std::to_string(m_user)
                    + "; UPDATE delivery_documents SET sender_id = " + std::to_string(add_company("Trasporti Bianchi"))
                    + "; UPDATE foods SET producer_id = " + std::to_string(add_company("Torrefazione Nera"))
                    + " WHERE gtin = '8009'; DELETE FROM inventory_movements WHERE lot_id = "
                    + std::to_string(lot_numbered("ZR9")));
    }

    // How many deliveries a window finds for the search, at the desktop and
    // over the LAN, with the list's `filter`.
    std::pair<std::int64_t, std::int64_t> found(std::string const& search, Json const& filter)
    {
        Json arguments { { "limit", 50 }, { "search", search } };
        std::string target = "/api/deliveries?limit=50&search=" + query_escaped(search);
        for (auto const& [key, value] : filter.items()) {
            arguments[key] = value;
            target += "&" + key + "=" + value.dump();
        }
        auto const desktop = call("get_deliveries", arguments);
        EXPECT_TRUE(desktop) << search << " " << desktop.error().dump();
        auto const reply = testing::HttpsClient(m_port).get(target, m_token);
        EXPECT_TRUE(reply && reply->status == 200) << target;
        auto const lan = reply && reply->status == 200 ? Json::parse(reply->body) : Json::object();
        auto const rows = [](Json const& answer) {
            return static_cast<std::int64_t>(answer.value("rows", Json::array()).size());
        };
        EXPECT_EQ(lan.value("total", Json()), desktop ? desktop->value("total", Json()) : Json()) << target;
        return { desktop ? rows(*desktop) : -1, rows(lan) };
    }

    void set_desktop_language(std::string const& language)
    {
        ASSERT_TRUE(call("set_locale", { { "locale", language } })) << language;
        wait_for_search_texts();
    }

    // Each column's text finds the row exactly when the list says it does,
    // and the texts it does not show find nothing.
    void expect_found_as_described(DescribedSearch const& searched)
    {
        auto const& [list, filter, cells, unfound] = searched;
        for (auto const* columns : { &list->columns, &list->lines.columns }) {
            for (auto const& column : *columns) {
                auto const cell = cells.find(column.heading);
                ASSERT_NE(cell, cells.end()) << filter.dump() << " " << column.heading;
                auto const rows = std::int64_t { cell->second.found ? 1 : 0 };
                EXPECT_EQ(found(cell->second.text, filter), std::make_pair(rows, rows))
                    << filter.dump() << " " << column.heading << " \"" << cell->second.text << "\"";
            }
        }
        for (auto const& text : unfound)
            EXPECT_EQ(found(text, filter), std::make_pair(std::int64_t { 0 }, std::int64_t { 0 }))
                << filter.dump() << " \"" << text << "\"";
    }
};

// Each column is searched as the row shows it (the delivery list) or as the
// register names it, at both doors: a column dropped from the search, or
// shown apart from it, leaves its text unfound; a line the list does not
// draw (ZR9, nothing accepted) is not searched there. First with the texts
// the fixture's own writes changed read as they are now, then from the kept
// index, once a write of the program has written them again.
TEST_F(DeliveryListTest, EachColumnIsSearchedAsItsListShowsOrNamesIt)
{
    std::vector<DescribedSearch> const lists {
        { &delivery_repository::delivery_list,
          { { "inStock", true } },
          { { "lotin-list-check-date-th", { "11/01/2025", true } },
            { "lotin-list-operator-th", { "ngela ver", true } },
            { "lotin-list-ddt-date-th", { "10/01/2025", true } },
            { "lotin-list-ddt-number-th", { "DDT1", true } },
            { "checks-list-lot-num-th", { "cs1", true } },
            { "checks-check-food-expir-th", { "30/06/2025", true } },
            { "checks-check-food-th", { "FFÈ SOC", true } },
            { "lotin-list-received-qt-th", { "25,13 kg", true } },
            { "lotin-list-accepted-qt-th", { "20,38 kg", true } },
            { "lotin-food-list-producer-th", { "TORREFAZIONE", true } },
            { "checks-list-supplier-th", { "molino", true } } },
          { "P2025011", "BIANCHI", "8009", "ZR9", "Zucchero", "2025-01-10", "25,12", "3,00 kg", "nota riga",
            "Confezione" } },
        { &delivery_repository::controls_register,
          { { "controlsRegister", true } },
          { { "protocollo", { "P2025011", true } },
            { "checks-list-date-th", { "11/01/2025", true } },
            { "operatore", { "ÀNGELA VERDI", true } },
            { "checks-check-supplier-th", { "bianchi", true } },
            { "documents-ref-delivery-documents", { "ddt1", true } },
            { "checks-check-lot-th", { "ZR9", true } },
            { "checks-check-food-th", { "zucchero", true } },
            { "gtin", { "777", true } } },
          { "10/01/2025", "30/06/2025", "25,13", "kg", "TORREFAZIONE", "MOLINO", "2025-01-11", "nota riga" } },
    };
    for (bool const kept : { false, true }) {
        if (kept)
            set_desktop_language("it");
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM list_search_changed") == 0, kept);
        for (auto const& searched : lists)
            expect_found_as_described(searched);
    }
}

// A write through the program changes the kept texts in its own
// transaction, and the desktop language makes them again in its forms.
TEST_F(DeliveryListTest, TheKeptTextsFollowEachWriteAndTheDesktopLanguage)
{
    set_desktop_language("it");
    auto const listed = call("get_deliveries", { { "limit", 1 } });
    ASSERT_TRUE(listed) << listed.error().dump();
    auto changed = listed->value("rows", Json::array()).at(0);
    changed["document"]["document_number"] = "DDT-NUOVO";
    auto const updated = call("update_delivery", { { "data", changed } });
    ASSERT_TRUE(updated) << updated.error().dump();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM list_search_changed"), 0);
    Json const in_list { { "inStock", true } };
    auto const one = std::make_pair(std::int64_t { 1 }, std::int64_t { 1 });
    auto const none = std::make_pair(std::int64_t { 0 }, std::int64_t { 0 });
    EXPECT_EQ(found("ddt-nuovo", in_list), one);
    EXPECT_EQ(found("DDT1", in_list), none);
    set_desktop_language("en");
    EXPECT_EQ(found("01/11/2025", in_list), one);
    EXPECT_EQ(found("11/01/2025", in_list), none);
    EXPECT_EQ(found("20.38 kg", in_list), one);
}

// A search reads its deliveries in the list's order, the latest received
// first, whatever their days, through each filter of either list and at
// every depth, and counts them: its windows hold, in order, the deliveries
// the list keeps unsearched under the same filters whose number holds the
// text. So too while writes beside the program have changed days, numbers
// and outcomes, and once their texts are made again.
TEST_F(DeliveryListTest, ASearchReadsItsDeliveriesInTheListsOrderThroughEveryFilter)
{
    for (int at = 0; at < 36; ++at) {
        auto const compliant = at % 4 != 0;
        auto const received = receive(delivery(
            { line(stored_food(), fmt::format("L{}", at), 10, compliant ? 10 : 5,
                   compliant ? "accepted" : "partially_accepted", compliant ? Json::array() : issue(m_issue_type)) },
            fmt::format("{}-{}", at % 3 == 0 ? "FAT" : "DDT", at)));
        ASSERT_TRUE(received) << received.error().dump();
    }
    execute_sql("UPDATE delivery_documents SET received_date = '2025-02-' || printf('%02d', 1 + (id * 7) % 13); "
                "UPDATE delivery_controls SET inspection_date = (SELECT date(d.received_date, '+' || (d.id % 2) "
                "|| ' day') FROM delivery_documents d WHERE d.id = delivery_document_id)");
    set_desktop_language("it");

    auto const windows_hold_the_matches = [&](std::string const& when) {
        for (auto const& filter : std::vector<Json> { Json::object(),
                                                      { { "dateFrom", "2025-02-05" } },
                                                      { { "dateFrom", "2025-02-03" }, { "dateTo", "2025-02-09" } },
                                                      { { "compliance", "not_compliant" } },
                                                      { { "compliance", "compliant" }, { "inStock", true } },
                                                      { { "controlsRegister", true }, { "dateTo", "2025-02-06" } } }) {
            auto const ids_of = [](Json const& answer, std::string_view held) {
                std::vector<std::int64_t> ids;
                for (auto const& row : answer.at("rows"))
                    if (row.at("document").at("document_number").get<std::string>().find(held) != std::string::npos)
                        ids.push_back(row.at("document").at("id").get<std::int64_t>());
                return ids;
            };
            Json every { { "limit", 500 }, { "search", "" } };
            every.update(filter);
            auto const listed = call("get_deliveries", every);
            ASSERT_TRUE(listed) << listed.error().dump();
            for (auto const& [search, held] : { std::pair { "dt-", "DT-" }, std::pair { "t-", "T-" } }) {
                auto const matching = ids_of(*listed, held);
                for (std::size_t offset = 0; offset <= matching.size(); offset += 5) {
                    Json arguments { { "limit", 5 }, { "offset", offset }, { "search", search } };
                    arguments.update(filter);
                    auto const answer = call("get_deliveries", arguments);
                    ASSERT_TRUE(answer) << answer.error().dump();
                    std::vector<std::int64_t> const expected(
                        matching.begin() + static_cast<std::ptrdiff_t>(offset),
                        matching.begin() + static_cast<std::ptrdiff_t>(std::min(offset + 5, matching.size())));
                    auto const where = fmt::format("{} \"{}\" {} from {}", when, search, filter.dump(), offset);
                    EXPECT_EQ(ids_of(*answer, ""), expected) << where;
                    EXPECT_EQ(answer->value("total", std::int64_t { -1 }), std::ssize(matching)) << where;
                }
            }
        }
    };
    windows_hold_the_matches("kept");

    execute_sql("UPDATE delivery_documents SET received_date = '2025-03-01' WHERE id % 5 = 2; "
                "UPDATE delivery_documents SET document_number = 'DDT-' || id WHERE id % 6 = 3; "
                "UPDATE delivery_controls SET inspection_date = '2025-02-04' WHERE delivery_document_id % 7 = 1; "
                "UPDATE delivery_control_issues SET outcome = 'accepted' WHERE delivery_control_id % 8 = 0");
    windows_hold_the_matches("changed beside the program");
    set_desktop_language("en");
    windows_hold_the_matches("made again");
}

// A delivery none of whose lines names a lot is not listed, and is counted
// as it is listed, unfiltered (in the kept texts) and filtered alike: with
// its lines as they are now while a write's marks stand, then from the
// texts made again; and counted again once a line names its lot.
TEST_F(DeliveryListTest, ADeliveryWithoutALotIsCountedAsItIsListed)
{
    auto const expect_counted = [&](std::int64_t expected, std::string const& when) {
        for (auto const& [search, filter] :
             std::vector<std::pair<std::string, Json>> { { "", Json::object() },
                                                         { "DDT1", Json::object() },
                                                         { "", { { "dateFrom", "2025-01-01" } } },
                                                         { "DDT1", { { "inStock", true } } } }) {
            Json arguments { { "limit", 50 }, { "search", search } };
            arguments.update(filter);
            auto const answer = call("get_deliveries", arguments);
            ASSERT_TRUE(answer) << answer.error().dump();
            EXPECT_EQ(answer->value("total", std::int64_t { -1 }), expected)
                << when << " \"" << search << "\" " << filter.dump();
            EXPECT_EQ(static_cast<std::int64_t>(answer->value("rows", Json::array()).size()), expected)
                << when << " \"" << search << "\" " << filter.dump();
        }
    };
    auto const lot = std::to_string(lot_numbered("CS1"));
    auto const line = std::to_string(scalar("SELECT id FROM delivery_document_items WHERE lot_id = " + lot));
    auto const other = std::to_string(scalar("SELECT lot_id FROM delivery_document_items WHERE id <> " + line));
    expect_counted(1, "as received");
    execute_sql("UPDATE delivery_document_items SET lot_id = NULL");
    expect_counted(0, "marked without lots");
    set_desktop_language("en");
    expect_counted(0, "made again without lots");
    execute_sql("UPDATE delivery_document_items SET lot_id = " + lot + " WHERE id = " + line
                + "; UPDATE delivery_document_items SET lot_id = " + other + " WHERE id <> " + line);
    expect_counted(1, "marked with its lots");
    set_desktop_language("it");
    expect_counted(1, "made again with its lots");
}

// The file's schema check leaves the kept lists' names to the program: a
// trigger of such a name that the program does not make is dropped before
// the lists are kept.
TEST_F(DeliveryListTest, ATriggerOfTheKeptListsNamesThatTheProgramDoesNotMakeIsDropped)
{
    execute_sql("CREATE TRIGGER list_search_slipped AFTER UPDATE ON lots BEGIN SELECT 1; END");
    set_desktop_language("en");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sqlite_schema WHERE name = 'list_search_slipped'"), 0);
    EXPECT_GT(scalar("SELECT COUNT(*) FROM sqlite_schema WHERE name LIKE 'list_search_deliveries_%'"), 0);
}

// Texts kept by another version of the program, whose statements differ,
// are made again when the file opens; texts kept in another desktop
// language wait for the language to be set, and meanwhile the list is
// searched without them.
TEST_F(DeliveryListTest, TextsKeptByOtherStatementsAreMadeAgainAtOpen)
{
    Json const in_list { { "inStock", true } };
    auto const one = std::make_pair(std::int64_t { 1 }, std::int64_t { 1 });
    auto const open = [&] {
        auto const kept = list_search_service::keep_search_indexes(pool(), db::KeptWhen::missing);
        ASSERT_TRUE(kept) << kept.error().description();
    };
    auto const kept_text = [&] { return query_text("SELECT text FROM list_search_deliveries"); };
    execute_sql("UPDATE list_search_deliveries SET text = 'altro'");
    execute_sql("UPDATE list_search_made SET made = 'altra ' || substr(made, instr(made, ' ') + 1)");
    open();
    EXPECT_NE(kept_text(), "altro");
    EXPECT_EQ(found("ddt1", in_list), one);
    execute_sql("UPDATE list_search_deliveries SET text = 'altro'");
    execute_sql("UPDATE list_search_made SET made = substr(made, 1, instr(made, ' ')) || 'altra'");
    open();
    EXPECT_EQ(kept_text(), "altro");
    EXPECT_EQ(found("ddt1", in_list), one);
    set_desktop_language("it");
    EXPECT_NE(kept_text(), "altro");
    EXPECT_EQ(found("ddt1", in_list), one);
}

} // namespace
} // namespace quorbel
