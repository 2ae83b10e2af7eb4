#include "records/sale_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_COMPILED_HERE(QUORBEL_SALE_RECORDS)

} // namespace quorbel
