#include "records/own_food_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_COMPILED_HERE(QUORBEL_OWN_FOOD_RECORDS)

} // namespace quorbel
