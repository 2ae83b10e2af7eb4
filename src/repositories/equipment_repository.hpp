#pragma once

#include "db/sqlite_connection.hpp"
#include "db/write_transaction.hpp"
#include "records/equipment_records.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quorbel::equipment_repository {

// Every item, active or not, in name order, with its department's name.
Result<std::vector<EquipmentRow>> get_all(db::Connection& connection);
Result<std::optional<EquipmentRow>> get_by_code(db::Connection& connection, std::string_view code);
// A missing row is a database error.
Result<EquipmentRow> get_by_id(db::Connection& connection, std::int64_t id);
// Stores the item active; answers the new id.
Result<std::int64_t> insert(db::WriteTransaction& transaction, CreateEquipment const& item, std::int64_t user_id);
// Overwrites every column of the request and stamps the update; answers the
// number of rows changed.
Result<int> update(db::WriteTransaction& transaction, UpdateEquipment const& item, std::int64_t user_id);
Result<int> deactivate(db::WriteTransaction& transaction, std::int64_t id);

} // namespace quorbel::equipment_repository
