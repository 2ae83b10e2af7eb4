#include "repositories/recall_repository.hpp"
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
using testing::query_escaped;
using Ids = std::set<std::int64_t>;

// Two recalls. Recall 1, "RCL-A" of type "Richiamo da controllo qualità",
// opened on 21/08/2026 at 10:15:30 for "Etichetta errata" with the
// authorities notified, shows its 3 lots by their number (their numbers and
// foods are not shown, nor its notes). Recall 2, "RCL-B" of type "Richiamo
// su lotto del fornitore", opened on 01/01/2019 for "Allergene", without
// lots, shows "NO".
class RecallListTest : public testing::LanRoutesOn<testing::LotFixture> {
protected:
    void SetUp() override
    {
        LanRoutesOn::SetUp();
        auto const coffee = add_lot("CS1", std::string(), add_food("8009", "Caffè Tostato"));
        insert("INSERT INTO recalls (id, recall_code, recall_type, opened_at, reason, authority_notified, notes) "
               "VALUES (1, 'RCL-A', 1, '2026-08-21 10:15:30', 'Etichetta errata', 1, 'Nota nascosta'), "
               "(2, 'RCL-B', 2, '2019-01-01 08:00:00', 'Allergene', 0, NULL)");
        insert(fmt::format("INSERT INTO recall_lots (recall_id, lot_id) VALUES (1, {}), (1, {}), (1, {})", coffee,
                           add_lot("PZ9"), add_lot("PZ8")));
    }

    // The recalls a window finds for the search, the same at the desktop
    // and over the LAN, each door's count telling them all.
    Ids found(std::string const& search)
    {
        auto const desktop = call("get_recalls", { { "limit", 50 }, { "search", search } });
        EXPECT_TRUE(desktop) << search;
        auto const reply = testing::HttpsClient(m_port).get("/api/recalls?limit=50&search=" + query_escaped(search),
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
TEST_F(RecallListTest, ARecallIsFoundByWhatItsRowShowsAndNothingElse)
{
    struct Case {
        std::string column;
        std::string text;
        Ids recalls;
    };
    std::vector<Case> const cases {
        { "codice-2", "rcl-a", { 1 } },
        { "codice-2", "RCL-", { 1, 2 } },
        { "checks-list-date-th", "21/08/2026", { 1 } },
        { "checks-list-date-th", "01/2019", { 2 } },
        { "foods-list-type-th", "QUALITÀ", { 1 } },
        { "foods-list-type-th", "fornitore", { 2 } },
        { "n-lotti", "3", { 1 } },
        { "motivo-2", "errata", { 1 } },
        { "motivo-2", "ALLERGENE", { 2 } },
        { "autorita", "SÌ", { 1 } },
        { "autorita", "no", { 2 } },
        { "", "2026-08-21", {} },
        { "", "10:15", {} },
        { "", "CS1", {} },
        { "", "caffè", {} },
        { "", "nascosta", {} },
    };
    std::set<std::string, std::less<>> tested;
    for (auto const& [column, text, recalls] : cases) {
        EXPECT_EQ(found(text), recalls) << column << " \"" << text << "\"";
        tested.insert(column);
    }
    for (auto const& column : recall_repository::recall_list.columns)
        EXPECT_TRUE(tested.contains(column.heading)) << column.heading;
}

// Each write to a table whose rows a recall shows writes the recall's kept
// text again in its own transaction: the new text finds the recall, the old
// one no longer does. The writes follow one another on the fixture, each
// after the ones before.
TEST_F(RecallListTest, TheKeptTextFollowsEachWriteToWhatARecallShows)
{
    struct Case {
        std::string table;
        std::string write;
        std::string now;
        Ids now_found;
        std::string before;
    };
    std::vector<Case> const cases {
        { "recalls", "UPDATE recalls SET reason = 'Corpo estraneo' WHERE id = 1", "estraneo", { 1 }, "errata" },
        { "recall_types",
          "UPDATE recall_types SET name = 'Richiamo volontario' WHERE id = 2",
          "volontario",
          { 2 },
          "fornitore" },
        { "recall_lots", "DELETE FROM recall_lots WHERE recall_id = 1", "0", { 1, 2 }, "3" },
        { "recalls", "UPDATE recalls SET authority_notified = 0 WHERE id = 1", "no", { 1, 2 }, "sì" },
        { "recalls",
          "INSERT INTO recalls (id, recall_code, recall_type, opened_at, reason, authority_notified) VALUES (3, "
          "'RCL-C', 1, '2026-09-01 08:00:00', 'Muffa', 0)",
          "muffa",
          { 3 },
          "rcl-d" },
        { "recalls", "DELETE FROM recalls WHERE id = 2", "rcl-", { 1, 3 }, "allergene" },
    };
    set_desktop_language("it");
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

} // namespace
} // namespace quorbel
