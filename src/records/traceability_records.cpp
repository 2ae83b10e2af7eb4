#include "records/traceability_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_COMPILED_HERE(QUORBEL_TRACEABILITY_RECORDS)

} // namespace quorbel
