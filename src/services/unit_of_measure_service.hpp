#pragma once

#include "db/pool.hpp"
#include "records/unit_of_measure_records.hpp"

#include <cstdint>
#include <vector>

// No rule is checked here: the settings page tests name, symbol and type.
namespace quorbel::unit_of_measure_service {

// The units in use, by name and then type.
Result<std::vector<UnitOfMeasure>> get_units_of_measure(db::Pool& pool);
// A new unit always gets a fresh random code, whatever the request holds;
// missing decimal places count as 2. Answers the unit as stored.
Result<UnitOfMeasure> create_unit_of_measure(db::Pool& pool, CreateUnitOfMeasure const& unit);
// Overwrites every column, missing decimal places as 2; answers the unit as
// stored.
Result<UnitOfMeasure> update_unit_of_measure(db::Pool& pool, UpdateUnitOfMeasure const& unit);
// Removes the row for good; an unknown id is no error.
Result<void> delete_unit_of_measure(db::Pool& pool, std::int64_t id);

} // namespace quorbel::unit_of_measure_service
