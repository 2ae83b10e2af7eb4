/*
 * Compiles the JSON writing of Configuration; no reading is asked for.
 */
#include "records/configuration_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_WRITTEN_HERE(Configuration)

} // namespace quorbel
