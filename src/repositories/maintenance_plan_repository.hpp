#pragma once

#include "db/sqlite_connection.hpp"
#include "db/write_transaction.hpp"
#include "records/maintenance_plan_records.hpp"

#include <cstdint>
#include <vector>

namespace quorbel::maintenance_plan_repository {

// Every plan: active ones first, then by type code and id.
Result<std::vector<MaintenancePlanRow>> get_all(db::Connection& connection);
// A missing row is a database error.
Result<MaintenancePlanRow> get_by_id(db::Connection& connection, std::int64_t id);
// Stores the plan active; answers the new id.
Result<std::int64_t> insert(db::WriteTransaction& transaction, CreateMaintenancePlan const& plan, std::int64_t user_id);
// Answers the number of rows changed.
Result<int> update(db::WriteTransaction& transaction, UpdateMaintenancePlan const& plan);
Result<int> deactivate(db::WriteTransaction& transaction, std::int64_t id);

} // namespace quorbel::maintenance_plan_repository
