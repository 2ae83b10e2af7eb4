/*
 * Compiles the JSON reading of the journal's query and the writing of its rows and windows.
 */
#include "records/audit_log_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_READ_HERE(AuditLogQuery)
QUORBEL_JSON_WRITTEN_HERE(AuditLog, AuditLogWindow)

} // namespace quorbel
