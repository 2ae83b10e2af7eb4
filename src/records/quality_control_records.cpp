#include "records/quality_control_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_COMPILED_HERE(QUORBEL_QUALITY_CONTROL_RECORDS)

} // namespace quorbel
