#include "records/label_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_COMPILED_HERE(QUORBEL_LABEL_RECORDS)

} // namespace quorbel
