#include "records/user_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_COMPILED_HERE(QUORBEL_USER_RECORDS)

} // namespace quorbel
