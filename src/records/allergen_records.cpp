/*
 * Compiles the JSON reading and writing of AllergenDto in one place.
 */
#include "records/allergen_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_READ_HERE(AllergenDto)
QUORBEL_JSON_WRITTEN_HERE(AllergenDto)

} // namespace quorbel
