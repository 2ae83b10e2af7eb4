#pragma once

#include "db/pool.hpp"
#include "records/audit_log_records.hpp"
#include "records/list_window.hpp"

#include <vector>

namespace quorbel::audit_log_services {

// The whole journal, oldest first.
Result<std::vector<AuditLog>> get_audit_logs(db::Pool& pool);
// One window of it, latest first, with the count of every match.
Result<AuditLogWindow> get_audit_log_window(db::Pool& pool, AuditLogQuery const& query, ListWindow const& window);

} // namespace quorbel::audit_log_services
