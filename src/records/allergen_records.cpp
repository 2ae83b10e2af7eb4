#include "records/allergen_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_COMPILED_HERE(QUORBEL_ALLERGEN_RECORDS)

} // namespace quorbel
