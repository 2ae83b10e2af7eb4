/*
 * Compiles the JSON writing of the label records in one place.
 */
#include "records/label_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_WRITTEN_HERE(LabelTemplate, LabelData)

} // namespace quorbel
