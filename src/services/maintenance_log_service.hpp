#pragma once

#include "db/pool.hpp"
#include "records/list_window.hpp"
#include "records/maintenance_log_records.hpp"

#include <cstdint>
#include <vector>

namespace quorbel::maintenance_log_service {

// Every log, latest work first.
Result<std::vector<MaintenanceLog>> get_maintenance_logs(db::Pool& pool);
// One window of them (see list_window.hpp), with the count of every match.
Result<MaintenanceLogWindow> get_maintenance_log_window(db::Pool& pool, MaintenanceLogQuery const& query,
                                                        ListWindow const& window);
Result<MaintenanceLog> create_maintenance_log(db::Pool& pool, CreateMaintenanceLog log, std::int64_t user_id);
// Overwrites every column of the log named by `log.id`; absent values clear.
Result<MaintenanceLog> update_maintenance_log(db::Pool& pool, UpdateMaintenanceLog log, std::int64_t user_id);
// Logs are deleted for good.
Result<void> delete_maintenance_log(db::Pool& pool, std::int64_t id, std::int64_t user_id);

} // namespace quorbel::maintenance_log_service
