#include "records/food_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_COMPILED_HERE(QUORBEL_FOOD_RECORDS)

} // namespace quorbel
