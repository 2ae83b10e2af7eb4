#pragma once

#include "db/pool.hpp"
#include "records/maintenance_plan_records.hpp"

#include <cstdint>
#include <vector>

namespace quorbel::maintenance_plan_service {

// Every plan, deactivated ones after the active ones.
Result<std::vector<MaintenancePlan>> get_maintenance_plans(db::Pool& pool);
Result<MaintenancePlan> create_maintenance_plan(db::Pool& pool, CreateMaintenancePlan const& plan,
                                                std::int64_t user_id);
// Overwrites the plan named by `plan.id`, `active` included.
Result<MaintenancePlan> update_maintenance_plan(db::Pool& pool, UpdateMaintenancePlan const& plan,
                                                std::int64_t user_id);
// Plans are never deleted: this sets them inactive, again if they already are.
Result<void> delete_maintenance_plan(db::Pool& pool, std::int64_t id, std::int64_t user_id);

} // namespace quorbel::maintenance_plan_service
