#pragma once

#include "db/sqlite_connection.hpp"

#include <cstdint>
#include <string>

// Which storage unit holds which lot: one row per quantity placed in a unit,
// open while `end_date` is NULL. Runs on the caller's transaction.
namespace quorbel::lot_storage_repository {

// Opens a placement; answers its id.
Result<std::int64_t> insert(db::Connection& transaction, std::int64_t lot_id, std::int64_t storage_unit_id,
                            double quantity, std::string const& start_date);

} // namespace quorbel::lot_storage_repository
