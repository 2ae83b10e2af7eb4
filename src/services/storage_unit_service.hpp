#pragma once

#include "db/pool.hpp"
#include "records/storage_unit_records.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorbel::storage_unit_service {

inline constexpr std::string_view kUnitInserted = "Dispositivo inserito correttamente";
inline constexpr std::string_view kUnitUpdated = "Dispositivo aggiornato correttamente";
inline constexpr std::string_view kUnitDeleted = "Dispositivo eliminato correttamente";

// Every unit with its types (in type-name order), in unit-name order; two
// queries whatever the number of units.
Result<std::vector<StorageUnit>> get_storage_units(db::Pool& pool);
Result<std::vector<StorageType>> get_all_storage_types(db::Pool& pool);

Result<StorageType> create_storage_type(db::Pool& pool, CreateStorageTypeDto const& type, std::int64_t user_id);
Result<StorageType> update_storage_type(db::Pool& pool, std::int64_t id, std::string_view name, std::int64_t user_id);
// Refused while any unit links to the type.
Result<void> delete_storage_type(db::Pool& pool, std::int64_t id, std::int64_t user_id);

// `unit.id` 0 creates a unit, any other id changes that unit and rewrites all
// its type links; `unit.created_by` is the acting user. Answers the
// confirmation text.
Result<std::string> save_storage_unit(db::Pool& pool, StorageUnitFromFEDto unit);
// Removes the unit with its links. An id that names no unit still succeeds;
// a unit that other records name is kept and the database refusal returned.
Result<std::string> delete_storage_unit(db::Pool& pool, std::int64_t id, std::int64_t user_id);

} // namespace quorbel::storage_unit_service
