#pragma once

#include "db/sqlite_connection.hpp"
#include "db/write_transaction.hpp"
#include "records/list_window.hpp"
#include "records/sanitization_records.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace quorbel::sanitization_repository {

// Every plan: active ones first, then by type code and name.
Result<std::vector<SanitizationPlan>> list_plans(db::Connection& connection);
// A missing row is a database error.
Result<SanitizationPlan> get_plan_by_id(db::Connection& connection, std::int64_t id);
// Stores the plan active, as sent; answers the new id.
Result<std::int64_t> insert_plan(db::WriteTransaction& transaction, SanitizationPlanDto const& plan,
                                 std::int64_t user_id);
// Overwrites the plan named by `plan.id`, `active` included; answers the rows changed.
Result<int> update_plan(db::WriteTransaction& transaction, SanitizationPlanDto const& plan);
Result<int> deactivate_plan(db::WriteTransaction& transaction, std::int64_t id);

// Every log without its issues, latest `performed_at` first (text order),
// ties by id descending.
Result<std::vector<SanitizationLog>> list_logs(db::Connection& connection);
// One window of the logs whose plan, target, performer, verifier, date,
// products or notes contain the search, in the same order; and the count of
// every such log. Without their issues.
Result<std::vector<SanitizationLog>> list_log_window(db::Connection& connection, ListWindow const& window);
Result<WindowCount> count_matching_logs(db::Connection& connection, ListWindow const& window, std::size_t rows);
// The log without its issues; a missing row is a database error.
Result<SanitizationLog> get_log_by_id(db::Connection& connection, std::int64_t id);
// The issues of one log in id order, which is the order they were sent in.
Result<std::vector<SanitizationIssue>> get_issues_by_log(db::Connection& connection, std::int64_t log_id);
// Answers the new id.
Result<std::int64_t> insert_log(db::WriteTransaction& transaction, SanitizationLogDto const& log);
// Overwrites every column but `created_at` of the log named by `log.id`;
// answers the rows changed. Its issues are left alone.
Result<int> update_log(db::WriteTransaction& transaction, SanitizationLogDto const& log);
// The log's issues go with it through the schema's cascade.
Result<int> delete_log(db::WriteTransaction& transaction, std::int64_t id);
Result<void> insert_issue(db::WriteTransaction& transaction, std::int64_t log_id, SanitizationIssueDto const& issue);
Result<void> delete_issues_of_log(db::WriteTransaction& transaction, std::int64_t log_id);

// The logs due by `until` (overdue included) that no later log of the same
// plan, or for a log without a plan of the same target and type, has taken
// over: a log stands for its work until the work is done again.
Result<std::int64_t> count_due(db::Connection& connection, std::string const& until);

} // namespace quorbel::sanitization_repository
