#include "repositories/department_repository.hpp"

#include "db/row_reading.hpp"

namespace quorbel::department_repository {

namespace {

constexpr char const* kDepartmentColumns = "SELECT id, code, name, description, active, created_at, created_by "
                                           "FROM departments ";

DepartmentRow map_department(db::Row const& row)
{
    return DepartmentRow {
        .id = row.integer("id"),
        .code = row.text("code"),
        .name = row.text("name"),
        .description = row.optional_text("description"),
        .active = row.optional_integer("active"),
        .created_at = row.text("created_at"),
        .created_by = row.integer("created_by"),
    };
}

} // namespace

Result<std::optional<DepartmentRow>> get_by_code(db::Connection& connection, std::string_view code)
{
    return connection.query_optional<DepartmentRow>(std::string(kDepartmentColumns) + "WHERE code = ?",
                                                    map_department, code);
}

Result<DepartmentRow> get_by_id(db::Connection& connection, std::int64_t id)
{
    return db::query_one<DepartmentRow>(connection, std::string(kDepartmentColumns) + "WHERE id = ?", map_department,
                                        id);
}

Result<std::vector<DepartmentRow>> list_all(db::Connection& connection)
{
    return connection.query<DepartmentRow>(std::string(kDepartmentColumns) + "ORDER BY name", map_department);
}

Result<std::vector<DepartmentRow>> list_active(db::Connection& connection)
{
    return connection.query<DepartmentRow>(std::string(kDepartmentColumns) + "WHERE active = 1 ORDER BY name",
                                           map_department);
}

Result<std::int64_t> insert(db::Connection& connection, std::string_view code, std::string_view name,
                            std::optional<std::string> const& description, std::int64_t user_id)
{
    TRY(connection.execute("INSERT INTO departments (code, name, description, active, created_by) "
                           "VALUES (?, ?, ?, 1, ?)",
                           code, name, description, user_id));
    return connection.last_insert_id();
}

Result<int> update(db::Connection& connection, std::int64_t id, std::string_view code, std::string_view name,
                   std::optional<std::string> const& description, std::int64_t active)
{
    return connection.execute("UPDATE departments SET code = ?, name = ?, description = ?, active = ? WHERE id = ?",
                              code, name, description, active, id);
}

Result<int> deactivate(db::Connection& connection, std::int64_t id)
{
    return connection.execute("UPDATE departments SET active = 0 WHERE id = ?", id);
}

} // namespace quorbel::department_repository
