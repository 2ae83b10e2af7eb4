#pragma once

#include "db/pool.hpp"
#include "records/lot_records.hpp"

#include <cstdint>

// What the lot layer offers at the desktop. Other domains use the repository
// operations of lot_repository.hpp inside their own transactions instead.
namespace quorbel::lot_service {

// A missing lot is a database error.
Result<Lot> get_lot_by_id(db::Pool& pool, std::int64_t lot_id);

} // namespace quorbel::lot_service
