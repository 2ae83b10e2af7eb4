#include "repositories/sale_repository.hpp"
#include "support/https_client.hpp"
#include "support/lot_fixture.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace quorbel {
namespace {

using commands::Json;
using Ids = std::set<std::int64_t>;

std::string query_escaped(std::string_view text)
{
    std::string escaped;
    for (char const character : text) {
        auto const byte = static_cast<unsigned char>(character);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9'))
            escaped += character;
        else
            escaped += fmt::format("%{:02X}", byte);
    }
    return escaped;
}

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

} // namespace
} // namespace quorbel
