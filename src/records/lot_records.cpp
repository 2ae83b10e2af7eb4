/*
 * Compiles the JSON of lot records in one place; LotStorage is both read and written.
 */
#include "records/lot_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_READ_HERE(RejectedLotQuery, LotStorage, LotStorageQuery)
QUORBEL_JSON_WRITTEN_HERE(Lot, SaleableLot, RejectedLot, RejectedLotWindow, LotStorage, LotStorageOverview,
                          LotStorageGroup, LotStorageWindow)

} // namespace quorbel
