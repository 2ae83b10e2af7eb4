#include "records/equipment_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_COMPILED_HERE(QUORBEL_EQUIPMENT_RECORDS)

} // namespace quorbel
