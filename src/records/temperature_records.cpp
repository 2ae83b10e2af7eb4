#include "records/temperature_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_COMPILED_HERE(QUORBEL_TEMPERATURE_RECORDS)

} // namespace quorbel
