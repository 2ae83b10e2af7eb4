#pragma once

#include "db/pool.hpp"
#include "records/list_window.hpp"
#include "records/sanitization_records.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorbel::sanitization_service {

// Every plan, deactivated ones after the active ones.
Result<std::vector<SanitizationPlan>> get_sanitization_plans(db::Pool& pool);
// Always a new, active plan: the record's `id` and `active` are not read.
Result<SanitizationPlan> create_sanitization_plan(db::Pool& pool, SanitizationPlanDto const& plan,
                                                  std::int64_t user_id);
// Overwrites the plan named by `plan.id`, `active` included.
Result<SanitizationPlan> update_sanitization_plan(db::Pool& pool, SanitizationPlanDto const& plan,
                                                  std::int64_t user_id);
// Plans are never deleted: this sets them inactive, again if they already are.
Result<void> delete_sanitization_plan(db::Pool& pool, std::int64_t id, std::int64_t user_id);

// Every log with its issues, latest work first.
Result<std::vector<SanitizationLog>> get_sanitization_logs(db::Pool& pool);
// One window of them (see list_window.hpp), with the count of every match.
Result<SanitizationLogWindow> get_sanitization_log_window(db::Pool& pool, SanitizationLogQuery const& query,
                                                          ListWindow const& window);
// A missing log is a database error, as for any read that expects one row.
Result<SanitizationLog> get_sanitization_log_by_id(db::Pool& pool, std::int64_t id);
// The record's `id` is not read.
Result<SanitizationLog> create_sanitization_log(db::Pool& pool, SanitizationLogDto log, std::int64_t user_id);
// Overwrites the log named by `log.id` and replaces all its issues, which
// therefore get new ids.
Result<SanitizationLog> update_sanitization_log(db::Pool& pool, SanitizationLogDto log, std::int64_t user_id);
// Logs are deleted for good, with their issues.
Result<void> delete_sanitization_log(db::Pool& pool, std::int64_t id, std::int64_t user_id);

// The checks plans and logs share, and those of a log alone. Each answers the
// Validation error of the first rule broken.
Result<void> validate_sanitization_type(std::string_view type);
// Exactly one of: a storage unit id (any value counts), an equipment id, a
// non-blank area.
Result<void> validate_target(std::optional<std::int64_t> const& storage_unit_id,
                             std::optional<std::int64_t> const& equipment_id, std::optional<std::string> const& area);
// An outcome needs a verification date; a verifier or a verification date
// needs an outcome. A blank date counts as none.
Result<void> validate_verification(std::optional<std::string> const& outcome,
                                   std::optional<std::int64_t> const& verified_by,
                                   std::optional<std::string> const& verified_at);
Result<void> validate_issue(SanitizationIssueDto const& issue);

} // namespace quorbel::sanitization_service
