#include "records/gastronomy_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_COMPILED_HERE(QUORBEL_GASTRONOMY_RECORDS)

} // namespace quorbel
