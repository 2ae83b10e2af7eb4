#include "records/audit_log_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_COMPILED_HERE(QUORBEL_AUDIT_LOG_RECORDS)

} // namespace quorbel
