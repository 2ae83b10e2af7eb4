#pragma once

#include "db/pool.hpp"
#include "records/list_window.hpp"
#include "records/warehouse_records.hpp"

#include <string>
#include <vector>

// The warehouse of purchased foods, read from the stock ledger without a
// transaction: a summary that sees the ledger as committed at that moment.
namespace quorbel::inventory_movement_service {

Result<std::vector<WarehouseSituationRow>> get_warehouse_situation(db::Pool& pool,
                                                                   WarehouseSituationQuery const& query);
Result<WarehouseSituationWindow> list_warehouse_window(db::Pool& pool, WarehouseSituationQuery const& query,
                                                       ListWindow const& window);
// The GTIN is compared exactly; every food sharing it contributes.
Result<std::vector<WarehouseMovementRow>> get_movements_by_gtin(db::Pool& pool, std::string const& gtin);

} // namespace quorbel::inventory_movement_service
