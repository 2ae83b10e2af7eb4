/*
 * Equipment requests come in as JSON and Equipment goes out; EquipmentRow does neither.
 */
#include "records/equipment_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_READ_HERE(CreateEquipment, UpdateEquipment)
QUORBEL_JSON_WRITTEN_HERE(Equipment)

} // namespace quorbel
