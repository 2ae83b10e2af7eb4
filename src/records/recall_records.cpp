#include "records/recall_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_COMPILED_HERE(QUORBEL_RECALL_RECORDS)

} // namespace quorbel
