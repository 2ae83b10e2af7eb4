#include "records/issue_category_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_COMPILED_HERE(QUORBEL_ISSUE_CATEGORY_RECORDS)

} // namespace quorbel
