#pragma once

#include "db/pool.hpp"
#include "records/equipment_records.hpp"

#include <cstdint>
#include <vector>

namespace quorbel::equipment_service {

// Every item, active or not, in name order.
Result<std::vector<Equipment>> get_equipment(db::Pool& pool);
Result<Equipment> create_equipment(db::Pool& pool, CreateEquipment item, std::int64_t user_id);
// Overwrites the item named by `item.id`, `active` included.
Result<Equipment> update_equipment(db::Pool& pool, UpdateEquipment item, std::int64_t user_id);
// Items are never deleted: this sets them inactive, again if they already are.
Result<void> deactivate_equipment(db::Pool& pool, std::int64_t id, std::int64_t user_id);

} // namespace quorbel::equipment_service
