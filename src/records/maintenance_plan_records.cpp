#include "records/maintenance_plan_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_COMPILED_HERE(QUORBEL_MAINTENANCE_PLAN_RECORDS)

} // namespace quorbel
