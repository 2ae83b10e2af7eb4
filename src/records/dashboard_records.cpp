#include "records/dashboard_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_COMPILED_HERE(QUORBEL_DASHBOARD_RECORDS)

} // namespace quorbel
