/*
 * Compiles the JSON code of the maintenance log records once, for every includer.
 */
#include "records/maintenance_log_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_READ_HERE(MaintenanceLogQuery, CreateMaintenanceLog, UpdateMaintenanceLog)
QUORBEL_JSON_WRITTEN_HERE(MaintenanceLog, MaintenanceLogWindow)

} // namespace quorbel
