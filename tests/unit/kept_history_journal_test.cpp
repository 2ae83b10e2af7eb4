#include "support/lot_fixture.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace quorbel {
namespace {

using commands::Json;
using Names = std::set<std::string>;

// One batch "Turno-7" of 25.125 kg of lot "AB12" of "Caffè Società", noted
// "Forno nuovo", a batch "Turno-8" of lot "CD34" without output yet, and one
// journal row of record 4077 of "production_batches". Every write below runs
// through the program's write transactions, so that the kept texts of the
// history it changes are written again before it is kept.
class KeptHistoryJournalTest : public testing::LotFixture {
protected:
    void SetUp() override
    {
        LotFixture::SetUp();
        auto const caffe = add_food("8009", "Caffè Società");
        auto const lot_ab = add_lot("AB12", "2025-06-30", caffe);
        m_lot_cd = add_lot("CD34", "2027-01-15");
        add_movement(lot_ab, inventory_repository::MovementType::ProductionOutput, 25.125,
                     { inventory_repository::OriginKind::ProductionBatch, 1 });
        written(fmt::format(
            "INSERT INTO production_batches (id, batch_code, output_lot_id, production_date, notes, created_at) "
            "VALUES (1, 'Turno-7', {0}, '2026-05-04', 'Forno nuovo', '2026-05-04 08:00:00'), "
            "(2, 'Turno-8', {1}, '2026-07-20', NULL, '2026-07-20 08:00:00');"
            "INSERT INTO audit_logs (table_name, record_id, operation, user_id, created_at) "
            "VALUES ('production_batches', '4077', 'DELETE', 1, '2026-12-17 08:30:00.000')",
            lot_ab, m_lot_cd));
    }

    // Runs the statements in one write of the program; none of its marks of
    // changed texts is left after it.
    void written(std::string const& statements) const
    {
        EXPECT_TRUE(in_transaction([&](db::WriteTransaction& transaction) -> Result<void> {
            for (std::string_view rest = statements; !rest.empty();) {
                auto const end = std::min(rest.find(';'), rest.size());
                TRY(transaction.execute(std::string(rest.substr(0, end))));
                rest.remove_prefix(std::min(end + 1, rest.size()));
            }
            return {};
        })) << statements;
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM list_search_changed"), 0) << statements;
    }

    Names found(std::string const& command, std::string const& field, std::string const& search)
    {
        auto const answer = call(command, { { "limit", 50 }, { "search", search } });
        EXPECT_TRUE(answer) << command << " \"" << search << "\"";
        Names names;
        for (auto const& row : answer ? answer->value("rows", Json::array()) : Json::array())
            names.insert(row.at(field).get<std::string>());
        EXPECT_EQ(answer ? answer->value("total", std::int64_t { -1 }) : -1, static_cast<std::int64_t>(names.size()))
            << command << " \"" << search << "\"";
        return names;
    }

    std::int64_t m_lot_cd {};
};

struct KeptCase {
    std::string source;
    std::string write;
    std::string command;
    std::string field;
    std::string now;
    Names found_now;
    std::string before;
    Names found_before;
};

// A write to each table a row's shown text comes from writes that text
// again: the new text finds the row, the old one no longer does.
TEST_F(KeptHistoryJournalTest, AWriteToEachSourceKeepsTheSearchedTextAsTheRowShowsIt)
{
    std::string const history = "get_production_history";
    std::vector<KeptCase> const cases {
        { "production_batches",
          "UPDATE production_batches SET notes = 'Forno vecchio' WHERE id = 1",
          history,
          "batch_code",
          "vecchio",
          { "Turno-7" },
          "nuovo",
          {} },
        { "lots",
          "UPDATE lots SET number = 'ZX99' WHERE number = 'AB12'",
          history,
          "batch_code",
          "zx99",
          { "Turno-7" },
          "ab12",
          {} },
        { "foods",
          "UPDATE foods SET name = 'Tè Verde' WHERE gtin = '8009'",
          history,
          "batch_code",
          "TÈ VER",
          { "Turno-7" },
          "società",
          {} },
        { "units_of_measure",
          "UPDATE units_of_measure SET symbol = 'chili' WHERE code = 'kg'",
          history,
          "batch_code",
          "chili",
          { "Turno-7", "Turno-8" },
          "kg",
          {} },
        { "inventory_movements (changed)",
          "UPDATE inventory_movements SET quantity = 7.5 WHERE movement_type = 'production_output'",
          history,
          "batch_code",
          "7,50",
          { "Turno-7" },
          "25,13",
          {} },
        { "inventory_movements (added)",
          fmt::format("INSERT INTO inventory_movements (lot_id, movement_type, quantity, unit_of_measure_id, "
                      "movement_date, origin_id, origin_kind, created_by, updated_at, updated_by) SELECT {}, "
                      "'production_output', 3.5, unit_of_measure_id, '2026-07-20', 2, 'production_batch', "
                      "created_by, '2026-07-20', created_by FROM lots WHERE id = {}",
                      m_lot_cd, m_lot_cd),
          history,
          "batch_code",
          "3,50",
          { "Turno-8" },
          "7,50",
          { "Turno-7" } },
        { "inventory_movements (removed)",
          "DELETE FROM inventory_movements WHERE quantity = 7.5",
          history,
          "batch_code",
          "turno-",
          { "Turno-7", "Turno-8" },
          "7,50",
          {} },
        { "production_batches (removed)",
          "DELETE FROM production_batches WHERE id = 2",
          history,
          "batch_code",
          "turno-",
          { "Turno-7" },
          "cd34",
          {} },
    };
    for (auto const& [source, write, command, field, now, found_now, before, found_before] : cases) {
        written(write);
        EXPECT_EQ(found(command, field, now), found_now) << source << " \"" << now << "\"";
        EXPECT_EQ(found(command, field, before), found_before) << source << " \"" << before << "\"";
    }
}

// A batch whose output lot has two output movements comes once with each:
// the search finds it by either quantity, its kept text is written once,
// and it counts as its two rows, with a search or without, both while a
// write beside the program leaves it marked and once its texts are kept.
TEST_F(KeptHistoryJournalTest, ABatchOfTwoOutputRowsIsFoundByEitherQuantityAndCountedAsTwo)
{
    execute_sql(fmt::format("INSERT INTO inventory_movements (lot_id, movement_type, quantity, unit_of_measure_id, "
                            "movement_date, origin_id, origin_kind, created_by, updated_at, updated_by) SELECT {0}, "
                            "'production_output', q, unit_of_measure_id, '2026-07-20', 2, 'production_batch', "
                            "created_by, '2026-07-20', created_by FROM lots, "
                            "(SELECT 1.25 AS q UNION ALL SELECT 2.75) WHERE id = {0}",
                            m_lot_cd));
    struct Case {
        char const* search;
        std::int64_t rows;
    };
    // Turno-7 shows one row, Turno-8 one with each quantity.
    Case const cases[] = { { "", 3 },      { "1,25", 2 }, { "2,75", 2 }, { "turno-", 3 },
                           { "25,13", 1 }, { "-8", 2 },   { "t", 3 },    { "zafferano", 0 } };
    auto const expect_counted = [&](std::string const& when) {
        for (auto const& [search, rows] : cases) {
            auto const answer = call("get_production_history", { { "limit", 50 }, { "search", search } });
            ASSERT_TRUE(answer) << answer.error().dump();
            EXPECT_EQ(answer->value("total", std::int64_t { -1 }), rows) << when << " \"" << search << "\"";
            EXPECT_EQ(static_cast<std::int64_t>(answer->value("rows", Json::array()).size()), rows)
                << when << " \"" << search << "\"";
        }
    };
    ASSERT_GT(scalar("SELECT COUNT(*) FROM list_search_changed"), 0);
    expect_counted("marked");
    written("");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM list_search_production_history WHERE rowid = 2"), 1);
    EXPECT_EQ(scalar("SELECT shown FROM list_search_production_history_rows WHERE id = 2"), 2);
    expect_counted("kept");
}

// The journal of one record is read with its filters as the whole
// journal's, a search among them.
TEST_F(KeptHistoryJournalTest, TheJournalOfOneRecordKeepsItsRowsAndItsSearch)
{
    written("INSERT INTO audit_logs (table_name, record_id, operation, user_id, created_at) VALUES "
            "('sales', '4077', 'UPDATE', 1, '2026-12-18 09:00:00.000'), "
            "('production_batches', '4077', 'INSERT', 1, '2026-12-16 09:00:00.000')");
    struct Case {
        Json filter;
        std::vector<std::string> operations;
    };
    std::vector<Case> const cases {
        { { { "tableName", "production_batches" }, { "recordId", 4077 } }, { "DELETE", "INSERT" } },
        { { { "tableName", "production_batches" }, { "recordId", 4077 }, { "search", "ins" } }, { "INSERT" } },
        { { { "tableName", "production_batches" }, { "recordId", 4077 }, { "operation", "DELETE" } }, { "DELETE" } },
        { { { "tableName", "sales" }, { "recordId", 4077 } }, { "UPDATE" } },
        { { { "tableName", "sales" }, { "recordId", 4078 } }, {} },
        { { { "recordId", 4077 }, { "search", "12-1" } }, { "UPDATE", "DELETE", "INSERT" } },
    };
    for (auto const& [filter, operations] : cases) {
        auto arguments = filter;
        arguments["limit"] = 50;
        auto const answer = call("get_audit_logs", arguments);
        ASSERT_TRUE(answer) << filter.dump();
        std::vector<std::string> listed;
        for (auto const& row : (*answer)["rows"])
            listed.push_back(row.at("operation").get<std::string>());
        EXPECT_EQ(listed, operations) << filter.dump();
        EXPECT_EQ((*answer)["total"], Json(operations.size())) << filter.dump();
    }
}

} // namespace
} // namespace quorbel
