#include "records/unit_of_measure_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_COMPILED_HERE(QUORBEL_UNIT_OF_MEASURE_RECORDS)

} // namespace quorbel
