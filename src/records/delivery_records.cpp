#include "records/delivery_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_COMPILED_HERE(QUORBEL_DELIVERY_RECORDS)

} // namespace quorbel
