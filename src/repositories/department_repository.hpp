#pragma once

#include "db/sqlite_connection.hpp"
#include "db/write_transaction.hpp"
#include "records/department_records.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quorbel::department_repository {

// The department holding exactly this code, active or not.
Result<std::optional<DepartmentRow>> get_by_code(db::Connection& connection, std::string_view code);
// A missing department is a database error.
Result<DepartmentRow> get_by_id(db::Connection& connection, std::int64_t id);
// Every department, or only the active ones, by name.
Result<std::vector<DepartmentRow>> list_all(db::Connection& connection);
Result<std::vector<DepartmentRow>> list_active(db::Connection& connection);

// Creates an active department; answers its id.
Result<std::int64_t> insert(db::WriteTransaction& transaction, std::string_view code, std::string_view name,
                            std::optional<std::string> const& description, std::int64_t user_id);
// Both answer the number of rows changed.
Result<int> update(db::WriteTransaction& transaction, std::int64_t id, std::string_view code, std::string_view name,
                   std::optional<std::string> const& description, std::int64_t active);
Result<int> deactivate(db::WriteTransaction& transaction, std::int64_t id);

} // namespace quorbel::department_repository
