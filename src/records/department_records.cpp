#include "records/department_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_COMPILED_HERE(QUORBEL_DEPARTMENT_RECORDS)

} // namespace quorbel
