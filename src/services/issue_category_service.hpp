#pragma once

#include "db/pool.hpp"
#include "records/issue_category_records.hpp"

#include <cstdint>
#include <vector>

// Categories are never deleted: deactivation keeps the row and its code.
// Each write, with its checks and its read-back, runs in one write transaction.
namespace quorbel::issue_category_service {

// Active and deactivated categories, by name.
Result<std::vector<IssueCategory>> get_issue_categories(db::Pool& pool);
// Answer the category as stored.
Result<IssueCategory> create_issue_category(db::Pool& pool, CreateIssueCategory const& category, std::int64_t user_id);
Result<IssueCategory> update_issue_category(db::Pool& pool, UpdateIssueCategory const& category, std::int64_t user_id);
Result<void> deactivate_issue_category(db::Pool& pool, std::int32_t id);

} // namespace quorbel::issue_category_service
