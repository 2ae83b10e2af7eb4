/*
 * Reads and writes the departments table. The reads share one SELECT prefix and differ only in the
 * clause added to it, while the writes run in a transaction the caller passes in. Rows are not
 * deleted here: deactivation clears a flag, so reads by code or id still find them.
 */
#include "repositories/department_repository.hpp"

#include "db/row_reading.hpp"

namespace quorbel::department_repository {

namespace {

// The trailing space lets each read append its WHERE or ORDER BY directly.
std::string select_departments() { return "SELECT " + db::columns_of<DepartmentRow>() + " FROM departments "; }

} // namespace

Result<std::optional<DepartmentRow>> get_by_code(db::Connection& connection, std::string_view code)
{
    return connection.query_optional<DepartmentRow>(select_departments() + "WHERE code = ?", db::read<DepartmentRow>,
                                                    code);
}

Result<DepartmentRow> get_by_id(db::Connection& connection, std::int64_t id)
{
    return db::query_one<DepartmentRow>(connection, select_departments() + "WHERE id = ?", db::read<DepartmentRow>, id);
}

Result<std::vector<DepartmentRow>> list_all(db::Connection& connection)
{
    return connection.query<DepartmentRow>(select_departments() + "ORDER BY name", db::read<DepartmentRow>);
}

Result<std::vector<DepartmentRow>> list_active(db::Connection& connection)
{
    return connection.query<DepartmentRow>(select_departments() + "WHERE active = 1 ORDER BY name",
                                           db::read<DepartmentRow>);
}

Result<std::int64_t> insert(db::WriteTransaction& transaction, std::string_view code, std::string_view name,
                            std::optional<std::string> const& description, std::int64_t user_id)
{
    TRY(transaction.execute("INSERT INTO departments (code, name, description, active, created_by) "
                            "VALUES (?, ?, ?, 1, ?)",
                            code, name, description, user_id));
    // Must directly follow the insert, as SQLite keeps only the connection's latest inserted row
    // id.
    return transaction.last_insert_id();
}

Result<int> update(db::WriteTransaction& transaction, std::int64_t id, std::string_view code, std::string_view name,
                   std::optional<std::string> const& description, std::int64_t active)
{
    // Every listed column is overwritten, so a null description clears the stored one, and active
    // = 1 restores a deactivated department.
    return transaction.execute("UPDATE departments SET code = ?, name = ?, description = ?, active = ? WHERE id = ?",
                               code, name, description, active, id);
}

Result<int> deactivate(db::WriteTransaction& transaction, std::int64_t id)
{
    // An already inactive department still counts as 1, since SQLite counts matched rows; 0 means
    // no such id.
    return transaction.execute("UPDATE departments SET active = 0 WHERE id = ?", id);
}

} // namespace quorbel::department_repository
