#pragma once

#include "db/pool.hpp"
#include "records/audit_log_records.hpp"

#include <vector>

namespace quorbel::audit_log_services {

Result<std::vector<AuditLog>> get_audit_logs(db::Pool& pool);

} // namespace quorbel::audit_log_services
