#pragma once

#include "db/sqlite_connection.hpp"
#include "db/write_transaction.hpp"
#include "records/lot_records.hpp"

#include <cstdint>
#include <optional>
#include <string>

// Which storage unit holds which lot: one row per quantity placed in a unit,
// open while `end_date` is NULL. Runs on the caller's transaction.
namespace quorbel::lot_storage_repository {

// How far a lot's placements may pass what it received, and fall short of it
// while the lot still counts as placed: shares of a lot split over several
// units are sent unrounded, and sums of several deliveries or placements
// differ in the last bits.
inline constexpr double kPlacementTolerance = 0.000001;

// Opens a placement; answers its id.
Result<std::int64_t> insert(db::WriteTransaction& transaction, std::int64_t lot_id, std::int64_t storage_unit_id,
                            double quantity, std::string const& start_date);
// None when no row has that id.
Result<std::optional<LotStorage>> get_by_id(db::Connection& connection, std::int64_t id);
// Ends a placement at `end_date`; succeeds when no row has that id.
Result<void> close_storage(db::WriteTransaction& transaction, std::string const& end_date, std::int64_t id);
// Opens a closed placement again; succeeds when no row has that id.
Result<void> reopen(db::WriteTransaction& transaction, std::int64_t id);
Result<void> delete_by_id(db::WriteTransaction& transaction, std::int64_t id);
// What the lot's open placements hold in all; 0.0 for a lot with none.
Result<double> get_placed_quantity(db::Connection& connection, std::int64_t lot_id);

} // namespace quorbel::lot_storage_repository
