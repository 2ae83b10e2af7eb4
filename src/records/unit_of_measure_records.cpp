/*
 * Compiles JSON reading for unit create and update requests, and writing for UnitOfMeasure.
 */
#include "records/unit_of_measure_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_READ_HERE(CreateUnitOfMeasure, UpdateUnitOfMeasure)
QUORBEL_JSON_WRITTEN_HERE(UnitOfMeasure)

} // namespace quorbel
