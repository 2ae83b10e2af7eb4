#pragma once

#include "db/sqlite_connection.hpp"
#include "db/write_transaction.hpp"
#include "records/storage_unit_records.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quorbel::storage_unit_repository {

// Every unit, in name order. Temperature monitoring reads the ranges from here.
Result<std::vector<StorageUnitRow>> list_storage_units(db::Connection& connection);
// Every unit-to-type link, in type-name order; links to a missing type drop out.
Result<std::vector<StorageUnitTypeLink>> list_storage_unit_types(db::Connection& connection);
Result<std::vector<StorageType>> list_storage_types(db::Connection& connection);

Result<std::optional<StorageType>> get_storage_type_by_name(db::Connection& transaction, std::string_view name);
// A missing row is a database error.
Result<StorageType> get_storage_type_by_id(db::Connection& transaction, std::int64_t id);
Result<std::int64_t> insert_storage_type(db::WriteTransaction& transaction, std::string_view name);
// Answers the number of rows changed.
Result<int> update_storage_type(db::WriteTransaction& transaction, std::int64_t id, std::string_view name);
Result<std::int64_t> count_storage_type_usage(db::Connection& transaction, std::int64_t type_id);
// Answers the number of rows deleted.
Result<int> delete_storage_type(db::WriteTransaction& transaction, std::int64_t id);

Result<std::optional<StorageUnitRow>> get_storage_unit_by_code(db::Connection& transaction, std::string_view code);
Result<std::optional<StorageUnitRow>> get_storage_unit_by_id(db::Connection& connection, std::int64_t id);
// Stores the unit active; answers the new id.
Result<std::int64_t> insert_storage_unit(db::WriteTransaction& transaction, StorageUnitFromFEDto const& unit);
// Changes code, name, location and range of the unit `unit.id`, never its
// author; answers the number of rows changed.
Result<int> update_storage_unit(db::WriteTransaction& transaction, StorageUnitFromFEDto const& unit);
Result<void> delete_storage_unit_types(db::WriteTransaction& transaction, std::int64_t unit_id);
Result<void> insert_storage_unit_type(db::WriteTransaction& transaction, std::int64_t unit_id, std::int64_t type_id);
Result<int> delete_storage_unit(db::WriteTransaction& transaction, std::int64_t id);

} // namespace quorbel::storage_unit_repository
