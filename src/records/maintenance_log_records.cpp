#include "records/maintenance_log_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_COMPILED_HERE(QUORBEL_MAINTENANCE_LOG_RECORDS)

} // namespace quorbel
