/*
 * Compiles the JSON reader of the summary's query and the JSON writers of the rows and window.
 */
#include "records/warehouse_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_READ_HERE(WarehouseSituationQuery)
QUORBEL_JSON_WRITTEN_HERE(WarehouseSituationRow, WarehouseMovementRow, WarehouseSituationWindow)

} // namespace quorbel
