#include "records/lot_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_COMPILED_HERE(QUORBEL_LOT_RECORDS)

} // namespace quorbel
