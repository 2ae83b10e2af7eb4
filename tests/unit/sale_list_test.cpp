#include "repositories/sale_repository.hpp"
#include "support/https_client.hpp"
#include "support/lot_fixture.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace quorbel {
namespace {

using commands::Json;
using testing::query_escaped;
using Ids = std::set<std::int64_t>;

// Two sales. Sale 1, of 17/12/2026 through the channel "Asporto Ùnico" with
// document V1, to "Bar Società", shows its items "CS1 - Caffè Tostato
// [25,13kg]" (25.125 kg, a tie the page rounds up) and "PZ9 - Farina
// [2,00pz]"; its notes and its foods' GTINs are not shown. Sale 2, of
// 04/03/2025 to "Molino Rossi" with neither channel nor document, has no
// items and shows "—".
class SaleListTest : public testing::LanRoutesOn<testing::LotFixture> {
protected:
    void SetUp() override
    {
        LanRoutesOn::SetUp();
        auto const customer = add_company("Bar Società");
        auto const coffee = add_lot("CS1", std::string(), add_food("8009", "Caffè Tostato"));
        auto const flour = add_lot("PZ9");
        insert("INSERT INTO sale_channels (id, code, name) VALUES (70, 'ASP', 'Asporto Ùnico')");
        insert(fmt::format("INSERT INTO sales (id, customer_id, document_number, sale_date, notes, sale_channel_id) "
                           "VALUES (1, {}, 'V1', '2026-12-17', 'Nota nascosta', 70), (2, {}, NULL, '2025-03-04', "
                           "NULL, NULL)",
                           customer, m_supplier));
        insert(fmt::format("INSERT INTO sale_items (sale_id, lot_id, quantity, unit_of_measure_id) VALUES "
                           "(1, {}, 25.125, {}), (1, {}, 2, {})",
                           coffee, m_kg, flour, m_pieces));
    }

    // The sales a window finds for the search, the same at the desktop and
    // over the LAN, each door's count telling them all.
    Ids found(std::string const& search)
    {
        auto const desktop = call("get_sales", { { "limit", 50 }, { "search", search } });
        EXPECT_TRUE(desktop) << search;
        auto const reply = testing::HttpsClient(m_port).get("/api/sales?limit=50&search=" + query_escaped(search),
                                                            m_token);
        EXPECT_TRUE(reply && reply->status == 200) << search;
        auto const ids = [&](Json const& answer) {
            Ids found;
            for (auto const& row : answer.value("rows", Json::array()))
                found.insert(row.at("id").get<std::int64_t>());
            EXPECT_EQ(answer.value("total", -1), static_cast<std::int64_t>(found.size())) << search;
            return found;
        };
        auto const at_desktop = desktop ? ids(*desktop) : Ids { -1 };
        EXPECT_EQ(reply && reply->status == 200 ? ids(Json::parse(reply->body)) : Ids { -1 }, at_desktop) << search;
        return at_desktop;
    }

    void set_desktop_language(std::string const& language)
    {
        ASSERT_TRUE(call("set_locale", { { "locale", language } })) << language;
        wait_for_search_texts();
    }
};

// Each cell is found by pieces of the text the row shows, in any letter
// case, and by nothing the row does not show. Every column of the list has
// a case (`column` its heading; none for a text no cell shows).
TEST_F(SaleListTest, ASaleIsFoundByWhatItsRowShowsAndNothingElse)
{
    struct Case {
        std::string column;
        std::string text;
        Ids sales;
    };
    std::vector<Case> const cases {
        { "canale", "ùnico", { 1 } },
        { "canale", "ASPORTO", { 1 } },
        { "checks-list-date-th", "17/12/2026", { 1 } },
        { "checks-list-date-th", "12/2026", { 1 } },
        { "checks-list-date-th", "04/03/2025", { 2 } },
        { "n-documento", "v1", { 1 } },
        { "cliente-2", "SOCIETÀ", { 1 } },
        { "cliente-2", "molino", { 2 } },
        { "alimenti", "25,13", { 1 } },
        { "alimenti", "kg]", { 1 } },
        { "alimenti", "pz", { 1 } },
        { "alimenti", "CS1 - Caffè", { 1 } },
        { "alimenti", "Tostato [25,13kg]", { 1 } },
        { "alimenti", "farina [2,00", { 1 } },
        { "alimenti", "—", { 2 } },
        { "", "25,12", {} },
        { "", "25.125", {} },
        { "", "2026-12-17", {} },
        { "", "8009", {} },
        { "", "nascosta", {} },
    };
    std::set<std::string, std::less<>> tested;
    for (auto const& [column, text, sales] : cases) {
        EXPECT_EQ(found(text), sales) << column << " \"" << text << "\"";
        tested.insert(column);
    }
    for (auto const& column : sale_repository::sale_list.columns)
        EXPECT_TRUE(tested.contains(column.heading)) << column.heading;
    EXPECT_EQ(found(""), (Ids { 1, 2 }));
}

// Each write to a table whose rows a sale shows writes the sale's kept text
// again in its own transaction: the new text finds the sale, the old one no
// longer does. The writes follow one another on the fixture, each after the
// ones before.
TEST_F(SaleListTest, TheKeptTextFollowsEachWriteToWhatASaleShows)
{
    struct Case {
        std::string table;
        std::string write;
        std::string now;
        Ids now_found;
        std::string before;
    };
    std::vector<Case> const cases {
        { "sales", "UPDATE sales SET document_number = 'V77' WHERE id = 1", "v77", { 1 }, "v1" },
        { "sale_items",
          "INSERT INTO sale_items (sale_id, lot_id, quantity, unit_of_measure_id) VALUES (2, (SELECT id FROM lots "
          "WHERE number = 'PZ9'), 1, (SELECT id FROM units_of_measure WHERE code = 'kg'))",
          "PZ9 - Farina [1,00kg]",
          { 2 },
          "—" },
        { "sale_items", "UPDATE sale_items SET quantity = 3.5 WHERE quantity = 2", "[3,50pz]", { 1 }, "2,00" },
        { "companies",
          "UPDATE companies SET legal_name = 'Bar Aurora' WHERE legal_name = 'Bar Società'",
          "aurora",
          { 1 },
          "società" },
        { "sale_channels", "UPDATE sale_channels SET name = 'Banco Fiera' WHERE id = 70", "fiera", { 1 }, "ùnico" },
        { "lots", "UPDATE lots SET number = 'CX7' WHERE number = 'CS1'", "cx7 - caffè", { 1 }, "cs1" },
        { "foods",
          "UPDATE foods SET name = 'Orzo Solubile' WHERE name = 'Caffè Tostato'",
          "orzo solubile [",
          { 1 },
          "tostato" },
        { "lots",
          "UPDATE lots SET food_id = (SELECT id FROM foods WHERE name = 'Farina') WHERE number = 'CX7'",
          "cx7 - farina",
          { 1 },
          "cx7 - orzo" },
        { "units_of_measure", "UPDATE units_of_measure SET symbol = 'kgm' WHERE code = 'kg'", "kgm]", { 1, 2 }, "kg]" },
        { "sale_items", "DELETE FROM sale_items WHERE sale_id = 1", "—", { 1 }, "orzo" },
        { "sales", "DELETE FROM sales WHERE id = 2", "v77", { 1 }, "molino" },
    };
    set_desktop_language("it");
    EXPECT_EQ(found("molino"), Ids { 2 });
    for (auto const& [table, write, now, now_found, before] : cases) {
        auto const written = in_transaction([&](db::WriteTransaction& transaction) -> Result<void> {
            TRY(transaction.execute(write));
            return {};
        });
        ASSERT_TRUE(written) << write;
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM list_search_changed"), 0) << write;
        EXPECT_EQ(found(now), now_found) << table << ": " << write;
        EXPECT_EQ(found(before), Ids {}) << table << ": " << write;
    }
}

// Sales whose days do not follow their ids: each window of a search, of
// three characters or of two, holds the matching sales in the list's order
// (latest day first, then the greater id) at every depth, and the count
// tells them all. So it stays for a date that is no "YYYY-MM-DD" (which the
// order puts before every such date), for a day changed beside the program
// and then by it, and for a sale whose id is beyond what the keys of the
// kept texts hold.
TEST_F(SaleListTest, ASearchReadsItsMatchesInTheListsOrderWhateverTheirDays)
{
    struct Sale {
        std::int64_t id;
        std::string date;
        std::string document;
    };
    std::vector<Sale> sales;
    for (std::int64_t id = 10; id < 70; ++id)
        sales.push_back({ id, fmt::format("2025-01-{:02}", 1 + (id * 7) % 13),
                          fmt::format("{}-{}", id % 5 == 0 ? "VEN" : "DOC", id) });
    sales.push_back({ 70, "2025-1-5", "DOC-70" });
    sales.push_back({ 71, "oggi", "DOC-71" });
    for (auto const& sale : sales)
        insert(
            fmt::format("INSERT INTO sales (id, customer_id, document_number, sale_date) VALUES ({}, {}, '{}', '{}')",
                        sale.id, m_supplier, sale.document, sale.date));
    set_desktop_language("it");

    auto const windows_hold_the_matches = [&](std::string const& when) {
        std::vector<Sale> matching;
        std::ranges::copy_if(sales, std::back_inserter(matching),
                             [](Sale const& sale) { return sale.document.starts_with("DOC"); });
        std::ranges::sort(
            matching, [](Sale const& a, Sale const& b) { return a.date != b.date ? a.date > b.date : a.id > b.id; });
        for (auto const* search : { "doc", "c-" })
            for (std::size_t offset = 0; offset <= matching.size(); offset += 7) {
                auto const answer = call("get_sales", { { "limit", 7 }, { "offset", offset }, { "search", search } });
                ASSERT_TRUE(answer) << when << " \"" << search << "\" " << offset;
                std::vector<std::int64_t> shown;
                for (auto const& row : answer->at("rows"))
                    shown.push_back(row.at("id").get<std::int64_t>());
                std::vector<std::int64_t> expected;
                for (auto at = offset; at < std::min(offset + 7, matching.size()); ++at)
                    expected.push_back(matching[at].id);
                EXPECT_EQ(shown, expected) << when << " \"" << search << "\" from " << offset;
                EXPECT_EQ(answer->value("total", -1), static_cast<std::int64_t>(matching.size()))
                    << when << " \"" << search << "\" from " << offset;
            }
    };
    windows_hold_the_matches("kept");

    auto const dated = [&](std::int64_t id, std::string const& date) {
        std::ranges::find(sales, id, &Sale::id)->date = date;
        return fmt::format("UPDATE sales SET sale_date = '{}' WHERE id = {}", date, id);
    };
    insert(dated(12, "2025-02-01"));
    windows_hold_the_matches("changed beside the program");
    ASSERT_TRUE(in_transaction([&](db::WriteTransaction& transaction) -> Result<void> {
        TRY(transaction.execute(dated(13, "2024-12-31")));
        return {};
    }));
    windows_hold_the_matches("written again");

    sales.push_back({ (std::int64_t { 1 } << 36) + 5, "2025-01-20", "DOC-big" });
    insert(fmt::format("INSERT INTO sales (id, customer_id, document_number, sale_date) VALUES ({}, {}, 'DOC-big', "
                       "'2025-01-20')",
                       sales.back().id, m_supplier));
    ASSERT_TRUE(in_transaction([&](db::WriteTransaction& transaction) -> Result<void> {
        TRY(transaction.execute(dated(14, "2025-01-09")));
        return {};
    }));
    windows_hold_the_matches("an id beyond the keys");
}

// An update of columns no sale shows, by a connection of its own, marks no
// sale's text to be written again.
TEST_F(SaleListTest, AnUpdateOfWhatNoSaleShowsMarksNoSale)
{
    set_desktop_language("it");
    for (auto const* write : {
             "UPDATE foods SET purchase_price = 9.5",
             "UPDATE companies SET vat_number = 'IT0001'",
             "UPDATE lots SET notes = 'Nota'",
             "UPDATE units_of_measure SET name = 'Chili'",
             "UPDATE sale_channels SET description = 'Banco'",
         }) {
        insert(write);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM list_search_changed WHERE list = 'list_search_sales'"), 0) << write;
    }
}

} // namespace
} // namespace quorbel
