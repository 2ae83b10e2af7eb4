/*
 * Compiles the shared JSON code of the maintenance plan records, once.
 */
#include "records/maintenance_plan_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_READ_HERE(CreateMaintenancePlan, UpdateMaintenancePlan)
QUORBEL_JSON_WRITTEN_HERE(MaintenancePlan)

} // namespace quorbel
