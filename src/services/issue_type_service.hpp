#pragma once

#include "db/pool.hpp"
#include "records/issue_type_records.hpp"

#include <cstdint>
#include <vector>

// Types are never deleted: deactivation keeps the row and its code.
// Each write, with its checks and its read-back, runs in one write transaction.
namespace quorbel::issue_type_service {

// Active and deactivated types of every category, by name.
Result<std::vector<IssueType>> list_issue_types(db::Pool& pool);
// Answer the type as stored. The category is only required to be a positive
// id; the schema refuses one that does not exist.
Result<IssueType> create_issue_type(db::Pool& pool, CreateIssueType const& type, std::int64_t user_id);
Result<IssueType> update_issue_type(db::Pool& pool, UpdateIssueType const& type, std::int64_t user_id);
Result<void> deactivate_issue_type(db::Pool& pool, std::int32_t id);

} // namespace quorbel::issue_type_service
