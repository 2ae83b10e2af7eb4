#pragma once

#include "db/pool.hpp"
#include "records/list_window.hpp"
#include "records/lot_records.hpp"
#include "records/row_stream.hpp"
#include "records/windowed_rows.hpp"

#include <cstdint>
#include <vector>

// What the lot layer offers at the desktop and over the LAN. Other domains
// use the repository operations of lot_repository.hpp and
// lot_storage_repository.hpp inside their own transactions instead.
namespace quorbel::lot_service {

// A missing lot is a database error.
Result<Lot> get_lot_by_id(db::Pool& pool, std::int64_t lot_id);

// Replaces the placements of every lot the records name (closed ones too)
// with one open placement per record, starting now; the records' id and
// dates are ignored. Refuses, writing nothing, a quantity that is not above
// 0, a storage unit that does not exist, and placements of a lot that add up
// to more than what came into it. Answers the id of the last placement
// written, 0 for no records.
Result<std::int64_t> allocate_lot(db::Pool& pool, std::vector<LotStorage> const& records);

records::RowStream<LotStorageOverview> list_lots_to_allocate(db::Pool& pool);
// The same list, read a window of rows at a time.
records::WindowedRows<LotStorageOverview> list_lots_to_allocate_by_window(db::Pool& pool);
// One window of lot groups with their rows, latest received first, and how
// many groups match the search (and, when asked, await storage).
Result<LotStorageWindow> list_lot_storage_window(db::Pool& pool, LotStorageQuery const& query,
                                                 ListWindow const& window);
Result<std::vector<LotStorageOverview>> get_lot_storage_by_storage_id(db::Pool& pool, std::int64_t storage_unit_id);

} // namespace quorbel::lot_service
