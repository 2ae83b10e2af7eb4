#include "records/warehouse_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_COMPILED_HERE(QUORBEL_WAREHOUSE_RECORDS)

} // namespace quorbel
