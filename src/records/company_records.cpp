#include "records/company_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_COMPILED_HERE(QUORBEL_COMPANY_RECORDS)

} // namespace quorbel
