#pragma once

#include "db/sqlite_connection.hpp"
#include "records/own_food_records.hpp"

#include <cstdint>
#include <vector>

// The stock of own production: its foods, their lots and each lot's
// movements.
namespace quorbel::production_warehouse_repository {

// Every food with lots of own production, with their count, summed balance
// and next expiry, by name.
Result<std::vector<ProductionWarehouseItem>> get_production_warehouse(db::Connection& connection);

// The food's internal lots, dated ones first by expiry, then by number.
Result<std::vector<ProductionWarehouseLot>> get_production_warehouse_lots(db::Connection& connection,
                                                                          std::int64_t food_id);

// Every movement of the lot, oldest first, each labelled with the code of the
// batch, sale, quality control or recall its origin names (empty when none).
Result<std::vector<LotMovement>> get_production_lot_movements(db::Connection& connection, std::int64_t lot_id);

} // namespace quorbel::production_warehouse_repository
