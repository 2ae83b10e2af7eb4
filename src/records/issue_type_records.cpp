#include "records/issue_type_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_COMPILED_HERE(QUORBEL_ISSUE_TYPE_RECORDS)

} // namespace quorbel
