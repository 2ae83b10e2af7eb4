#include "records/sanitization_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_COMPILED_HERE(QUORBEL_SANITIZATION_RECORDS)

} // namespace quorbel
