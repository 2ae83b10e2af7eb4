#include "db/list_search_index.hpp"
#include "repositories/sale_repository.hpp"
#include "services/list_search_service.hpp"
#include "services/translation_service.hpp"
#include "support/lot_fixture.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace quorbel {
namespace {

using commands::Json;
using Ids = std::set<std::int64_t>;

// More sales than a few steps of a making hold.
constexpr std::int64_t kSales = 40;
constexpr std::int64_t kRowsAStep = 7;

// Searches of every kind: a phrase of the kept texts, one shorter than a
// trigram, a date as the desktop language shows it, a customer, and a text
// no row shows.
std::vector<std::string> const kSearches { "v1", "V17", "12/2026", "17/12/2026", "molino", "società", "ù", "zzz" };

// Sales 1 to 40, sale n of day n of December 2026 with document "Vn", the
// odd ones to "Bar Società", the even ones to "Molino Rossi"; kept as the
// file opened them.
class ListSearchMakingTest : public testing::LotFixture {
protected:
    void SetUp() override
    {
        LotFixture::SetUp();
        auto const bar = add_company("Bar Società");
        insert(fmt::format("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {}) "
                           "INSERT INTO sales (id, customer_id, document_number, sale_date) SELECT i, "
                           "CASE i % 2 WHEN 1 THEN {} ELSE {} END, 'V' || i, "
                           "'2026-12-' || substr('0' || min(i, 31), -2) FROM n",
                           kSales, bar, m_supplier));
        remake_sale_texts();
    }

    // The sales a window of the list finds, its count telling them all.
    Ids found(std::string const& search) const
    {
        auto connection = pool().acquire();
        EXPECT_TRUE(connection);
        auto const window = sale_repository::get_sale_window(**connection, { .limit = 200, .search = search });
        EXPECT_TRUE(window) << search << " " << window.error().description();
        Ids ids;
        for (auto const& row : window->rows)
            ids.insert(row.id);
        EXPECT_EQ(window->total, static_cast<std::int64_t>(ids.size())) << search;
        return ids;
    }

    std::map<std::string, Ids> found_for_every_search() const
    {
        std::map<std::string, Ids> found_for;
        for (auto const& search : kSearches)
            found_for[search] = found(search);
        return found_for;
    }

    // Whether a search of the list goes through its kept texts.
    bool texts_made() const
    {
        auto connection = pool().acquire();
        EXPECT_TRUE(connection);
        auto const read = db::KeptTextsRead::begin(**connection, sale_repository::sale_list);
        EXPECT_TRUE(read);
        return read->indexed_search("v1").has_value();
    }

    // The kept texts as they stand, row by row.
    std::map<std::int64_t, std::string> kept_texts() const
    {
        SQLite::Database database(database_path().string());
        SQLite::Statement rows(database, "SELECT rowid, text FROM list_search_sales");
        std::map<std::int64_t, std::string> texts;
        while (rows.executeStep())
            texts[rows.getColumn(0).getInt64()] = rows.getColumn(1).getString();
        return texts;
    }

    db::TextsMaking begin_sale_texts() const
    {
        sql("DELETE FROM list_search_made WHERE list = 'list_search_sales'");
        auto making = db::begin_making(pool(), sale_repository::sale_list, db::KeptWhen::missing);
        EXPECT_TRUE(making && *making);
        return **making;
    }

    std::int64_t next_step(db::TextsMaking& making) const
    {
        auto const written = db::make_next_texts(pool(), making, kRowsAStep);
        EXPECT_TRUE(written) << written.error().description();
        return written.value_or(0);
    }

    void finish(db::TextsMaking& making) const
    {
        while (next_step(making) > 0) { }
    }

    // The sale texts made again in one go, from the rows as they stand.
    void remake_sale_texts() const
    {
        sql("DELETE FROM list_search_made WHERE list = 'list_search_sales'");
        auto const kept = db::keep_list_index(pool(), sale_repository::sale_list, db::KeptWhen::missing);
        ASSERT_TRUE(kept) << kept.error().description();
    }

    void write(std::string const& statement) const
    {
        auto const written = in_transaction(
            [&](db::WriteTransaction& transaction) -> Result<int> { return transaction.execute(statement); });
        ASSERT_TRUE(written) << statement << " " << written.error().description();
    }

    void follow_language(std::string const& code) const
    {
        auto const followed = translation_service::follow_language_in_searches(testing::built_resource_dir(), code);
        ASSERT_TRUE(followed) << followed.error();
    }
};

// Until its texts are whole the list answers through its plain statements:
// every window and count between two steps is the one the made texts give.
TEST_F(ListSearchMakingTest, ASearchDuringTheMakingFindsWhatItFindsOnceMade)
{
    auto const expected = found_for_every_search();
    ASSERT_TRUE(texts_made());
    ASSERT_EQ(expected.at("v1"), (Ids { 1, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19 }));
    auto making = begin_sale_texts();
    EXPECT_EQ(db::rows_of(pool(), sale_repository::sale_list).value_or(0), kSales);
    do {
        EXPECT_FALSE(texts_made());
        EXPECT_EQ(found_for_every_search(), expected);
    } while (next_step(making) > 0);
    EXPECT_TRUE(texts_made());
    EXPECT_EQ(found_for_every_search(), expected);
}

// A write between two steps, to a row already made, to one not yet made,
// a new row and a removed one, is kept: the texts end as a making from
// scratch writes them.
TEST_F(ListSearchMakingTest, AWriteDuringTheMakingIsKept)
{
    auto making = begin_sale_texts();
    next_step(making);
    next_step(making);
    write("UPDATE sales SET document_number = 'NUOVO' WHERE id IN (3, 30)");
    write("INSERT INTO sales (id, customer_id, document_number, sale_date) VALUES (41, " + std::to_string(m_supplier)
          + ", 'NUOVO', '2026-11-02')");
    write("DELETE FROM sales WHERE id IN (2, 35)");
    EXPECT_EQ(found("nuovo"), (Ids { 3, 30, 41 }));
    finish(making);
    ASSERT_TRUE(texts_made());
    EXPECT_EQ(found("nuovo"), (Ids { 3, 30, 41 }));
    EXPECT_EQ(found("v3"), (Ids { 31, 32, 33, 34, 36, 37, 38, 39 }));
    EXPECT_EQ(found("V2"), (Ids { 20, 21, 22, 23, 24, 25, 26, 27, 28, 29 }));
    auto const kept = kept_texts();
    remake_sale_texts();
    EXPECT_EQ(kept, kept_texts());
}

// Texts made partly in one language are never taken for whole: the list
// answers in the language in force, and the making begun again writes
// every text in it.
TEST_F(ListSearchMakingTest, ALanguageChangeDuringAMakingMakesItAgainInTheNewLanguage)
{
    auto making = begin_sale_texts();
    next_step(making);
    follow_language("en");
    finish(making);
    EXPECT_FALSE(texts_made());
    // Not even in the language the making began in.
    follow_language("it");
    EXPECT_FALSE(texts_made());
    follow_language("en");
    EXPECT_EQ(found("12/17/2026"), (Ids { 17 }));
    EXPECT_EQ(found("17/12/2026"), Ids {});
    auto again = db::begin_making(pool(), sale_repository::sale_list, db::KeptWhen::stale);
    ASSERT_TRUE(again && *again);
    finish(**again);
    EXPECT_TRUE(texts_made());
    EXPECT_EQ(found("12/17/2026"), (Ids { 17 }));
    EXPECT_EQ(found("17/12/2026"), Ids {});
}

// The same through the desktop command: it answers at once, the making runs
// beside it and, once done, every list is kept in the new language and the
// progress says so.
TEST_F(ListSearchMakingTest, ChangingTheDesktopLanguageMakesTheTextsInTheBackground)
{
    ASSERT_TRUE(call("set_locale", { { "locale", "en" } }));
    EXPECT_EQ(found("12/17/2026"), (Ids { 17 }));
    wait_for_search_texts();
    EXPECT_TRUE(texts_made());
    EXPECT_EQ(found("12/17/2026"), (Ids { 17 }));
    EXPECT_EQ(found("17/12/2026"), Ids {});
    auto const progress = call("get_list_search_progress");
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->at("running"), false);
    EXPECT_EQ(progress->at("made"), progress->at("rows"));
    EXPECT_GE(progress->at("rows").get<std::int64_t>(), kSales);
}

// A making cut short leaves no stamp: the next opening makes the texts
// again, and a stop never stamps texts that are not all written.
TEST_F(ListSearchMakingTest, AnInterruptedMakingIsMadeAgainAtTheNextOpen)
{
    auto const expected = found_for_every_search();
    auto making = begin_sale_texts();
    next_step(making);
    EXPECT_FALSE(texts_made());
    auto const reopened = list_search_service::begin_keeping_search_indexes(pool(), state().search_making,
                                                                            db::KeptWhen::missing);
    ASSERT_TRUE(reopened) << reopened.error().description();
    state().search_making.stop();
    EXPECT_TRUE(!texts_made() || kept_texts().size() == static_cast<std::size_t>(kSales));
    ASSERT_TRUE(
        list_search_service::begin_keeping_search_indexes(pool(), state().search_making, db::KeptWhen::missing));
    wait_for_search_texts();
    EXPECT_TRUE(texts_made());
    EXPECT_EQ(kept_texts().size(), static_cast<std::size_t>(kSales));
    EXPECT_EQ(found_for_every_search(), expected);
}

} // namespace
} // namespace quorbel
