/*
 * Compiles the JSON code for the whole record list its header defines.
 */
#include "records/update_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_COMPILED_HERE(QUORBEL_UPDATE_RECORDS)

} // namespace quorbel
