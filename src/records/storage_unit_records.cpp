#include "records/storage_unit_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_COMPILED_HERE(QUORBEL_STORAGE_UNIT_RECORDS)

} // namespace quorbel
