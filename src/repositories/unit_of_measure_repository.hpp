#pragma once

#include "db/sqlite_connection.hpp"
#include "db/write_transaction.hpp"
#include "records/unit_of_measure_records.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace quorbel::unit_of_measure_repository {

// The units in use, by name and then type.
Result<std::vector<UnitOfMeasureRow>> list_active(db::Connection& connection);
// Any unit, active or not; a missing one is a database error.
Result<UnitOfMeasureRow> get_by_id(db::Connection& connection, std::int64_t id);
Result<bool> exists(db::Connection& connection, std::int64_t id);

// Answers the new id; `active` and `created_at` take their defaults.
Result<std::int64_t> insert(db::WriteTransaction& transaction, std::string_view code, CreateUnitOfMeasure const& unit,
                            std::int64_t decimal_places);
// Overwrites every column of the unit; answers the number of rows changed.
Result<int> update(db::WriteTransaction& transaction, UpdateUnitOfMeasure const& unit, std::int64_t decimal_places);
Result<void> remove(db::WriteTransaction& transaction, std::int64_t id);

} // namespace quorbel::unit_of_measure_repository
