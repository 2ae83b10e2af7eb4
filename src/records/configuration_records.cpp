#include "records/configuration_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_COMPILED_HERE(QUORBEL_CONFIGURATION_RECORDS)

} // namespace quorbel
