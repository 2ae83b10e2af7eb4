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

} // namespace
} // namespace quorbel
