#pragma once

#include "db/pool.hpp"
#include "records/department_records.hpp"

#include <cstdint>
#include <vector>

// Departments are never deleted: deactivation keeps the row and its code.
// Every change writes its audit row in the same transaction, with the acting
// user.
namespace quorbel::department_service {

// Active and deactivated departments, by name.
Result<std::vector<Department>> list_departments(db::Pool& pool);
// Only the active ones, by name.
Result<std::vector<Department>> list_active_departments(db::Pool& pool);

// Answer the department as stored.
Result<Department> create_department(db::Pool& pool, CreateDepartment const& department, std::int64_t user_id);
Result<Department> update_department(db::Pool& pool, UpdateDepartment const& department, std::int64_t user_id);
Result<void> deactivate_department(db::Pool& pool, std::int64_t id, std::int64_t user_id);

} // namespace quorbel::department_service
