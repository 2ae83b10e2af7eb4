#include "repositories/audit_log_repository.hpp"
#include "support/test_database.hpp"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

using app::Json;
using testing::CoreTest;

TEST_F(CoreTest, AuditRowsAreWrittenInsideTheChangeAndListedInOrder)
{
    start();
    EXPECT_EQ(call("get_audit_logs"), Json::array());

    auto const written = db::with_write_transaction(pool(), [](db::Connection& transaction) -> Result<void> {
        TRY(audit_log_repository::insert(transaction, "departments", 7, audit_log_repository::kInsert, 1));
        TRY(audit_log_repository::insert(transaction, "departments", 7, audit_log_repository::kDelete, 1));
        TRY(audit_log_repository::insert(transaction, "temperature_incidents", 7, audit_log_repository::kInsert, 1));
        return {};
    });
    ASSERT_TRUE(written);

    auto const listed = call("get_audit_logs");
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 3U);
    auto const& first = (*listed)[0];
    EXPECT_EQ(first["table_name"], Json("departments"));
    EXPECT_EQ(first["record_id"], Json("7"));
    EXPECT_EQ(first["operation"], Json("INSERT"));
    EXPECT_TRUE(first["old_values"].is_null());
    EXPECT_TRUE(first["new_values"].is_null());
    EXPECT_EQ(first["user_id"], Json(1));
    EXPECT_EQ((*listed)[1]["operation"], Json("DELETE"));

    // Removing one record's rows leaves other tables' rows with the same id.
    auto const removed = db::with_write_transaction(pool(), [](db::Connection& transaction) {
        return audit_log_repository::delete_for_record(transaction, "departments", 7);
    });
    ASSERT_TRUE(removed);
    auto const left = call("get_audit_logs");
    ASSERT_EQ(left->size(), 1U);
    EXPECT_EQ((*left)[0]["table_name"], Json("temperature_incidents"));
}

TEST_F(CoreTest, TheJournalComesInWindowsLatestFirstFilteredAndSearchedInTheDatabase)
{
    start();
    // Rows 3 and 4 were written in the same millisecond.
    execute_sql("INSERT INTO audit_logs (table_name, record_id, operation, user_id, created_at) VALUES"
                " ('sales', '7', 'INSERT', 1, '2026-01-01 10:00:00.000'),"
                " ('sales', '7', 'UPDATE', 2, '2026-01-02 10:00:00.000'),"
                " ('documents', '7', 'INSERT', 1, '2026-01-03 10:00:00.000'),"
                " ('sales', '17', 'DELETE', 1, '2026-01-03 10:00:00.000'),"
                " ('maintenance_logs', '100', 'INSERT', 2, '2026-01-04 10:00:00.000')");
    using Ids = std::vector<std::int64_t>;
    auto const ids = [](Json const& rows) {
        Ids listed;
        for (auto const& row : rows)
            listed.push_back(row["id"].get<std::int64_t>());
        return listed;
    };
    struct Case {
        Json arguments;
        Ids expected;
        std::int64_t total;
    };
    Case const cases[] = {
        { { { "limit", 2 } }, { 5, 4 }, 5 },
        { { { "limit", 2 }, { "offset", 2 } }, { 3, 2 }, 5 },
        { { { "limit", 2 }, { "offset", 4 } }, { 1 }, 5 },
        { { { "limit", 50 }, { "tableName", "sales" } }, { 4, 2, 1 }, 3 },
        { { { "limit", 50 }, { "tableName", "sales" }, { "recordId", 7 } }, { 2, 1 }, 2 },
        { { { "limit", 50 }, { "recordId", 7 } }, { 3, 2, 1 }, 3 },
        { { { "limit", 50 }, { "operation", "INSERT" }, { "userId", 1 } }, { 3, 1 }, 2 },
        { { { "limit", 50 }, { "userId", 2 } }, { 5, 2 }, 2 },
        { { { "limit", 50 }, { "search", "maintenance_" } }, { 5 }, 1 },
        { { { "limit", 50 }, { "search", "s_l" } }, {}, 0 },
        { { { "limit", 50 }, { "search", "%" } }, {}, 0 },
        { { { "limit", 50 }, { "search", "17" } }, { 4 }, 1 },
        { { { "limit", 50 }, { "search", "2026-01-02" } }, { 2 }, 1 },
        { { { "limit", 50 }, { "search", "delete" } }, { 4 }, 1 },
        { { { "limit", 1 }, { "search", " 10:00 " }, { "tableName", "sales" } }, { 4 }, 3 },
    };
    for (auto const& c : cases) {
        auto const answer = call("get_audit_logs", c.arguments);
        ASSERT_TRUE(answer) << c.arguments.dump();
        EXPECT_EQ(ids((*answer)["rows"]), c.expected) << c.arguments.dump();
        EXPECT_EQ((*answer)["total"], c.total) << c.arguments.dump();
    }

    auto const whole = call("get_audit_logs", { { "tableName", "documents" } });
    ASSERT_TRUE(whole && whole->is_array()) << "without a limit, the whole journal as it always was";
    EXPECT_EQ(ids(*whole), (Ids { 1, 2, 3, 4, 5 }));
    EXPECT_EQ((*call("get_audit_logs", { { "limit", 1 }, { "offset", 2 } }))["rows"][0], (*whole)[2])
        << "a window lists each row as the whole journal does";
    EXPECT_EQ(call("get_audit_logs", { { "limit", "tutte" } }).error().type(), Json::value_t::string)
        << "refused in the plain shape";
}

} // namespace
} // namespace quorbel
