#include "repositories/issue_type_repository.hpp"

#include "db/row_reading.hpp"

namespace quorbel::issue_type_repository {

namespace {

constexpr char const* kBaseQuery = "SELECT\n"
                                   "    id,\n"
                                   "    issue_category_id,\n"
                                   "    code,\n"
                                   "    name,\n"
                                   "    description,\n"
                                   "    severity_default,\n"
                                   "    active,\n"
                                   "    created_at,\n"
                                   "    created_by,\n"
                                   "    updated_at,\n"
                                   "    updated_by\n"
                                   "FROM issue_types\n";

IssueType map_type(db::Row const& row)
{
    return IssueType {
        .id = db::integer32(row, "id"),
        .issue_category_id = db::integer_or_zero(row, "issue_category_id"),
        .code = row.text("code"),
        .name = row.text("name"),
        .description = row.optional_text("description"),
        .severity_default = row.optional_text("severity_default"),
        .active = db::integer32(row, "active"),
        .created_at = db::text_or_empty(row, "created_at"),
        .created_by = db::integer_or_zero(row, "created_by"),
        .updated_at = db::text_or_empty(row, "updated_at"),
        .updated_by = db::integer_or_zero(row, "updated_by"),
    };
}

} // namespace

Result<std::vector<IssueType>> get_all(db::Connection& connection)
{
    return connection.query<IssueType>(std::string(kBaseQuery) + "ORDER BY name", map_type);
}

Result<IssueType> get_by_id(db::Connection& connection, std::int64_t id)
{
    return db::query_one<IssueType>(connection, std::string(kBaseQuery) + "WHERE id = ?", map_type, id);
}

Result<std::optional<IssueType>> get_by_code(db::Connection& connection, std::string_view code)
{
    return connection.query_optional<IssueType>(std::string(kBaseQuery) + "WHERE code = ?", map_type, code);
}

Result<std::int64_t> insert(db::Connection& connection, CreateIssueType const& type, std::string_view code,
                            std::string_view name, std::int64_t user_id)
{
    TRY(connection.execute("INSERT INTO issue_types (\n"
                           "    issue_category_id,\n"
                           "    code,\n"
                           "    name,\n"
                           "    description,\n"
                           "    severity_default,\n"
                           "    active,\n"
                           "    created_by\n"
                           ") VALUES (?, ?, ?, ?, ?, 1, ?)",
                           type.issue_category_id, code, name, type.description, type.severity_default, user_id));
    return connection.last_insert_id();
}

Result<int> update(db::Connection& connection, UpdateIssueType const& type, std::string_view code,
                   std::string_view name, std::int64_t user_id)
{
    return connection.execute("UPDATE issue_types\n"
                              "SET issue_category_id = ?,\n"
                              "code = ?,\n"
                              "name = ?,\n"
                              "description = ?,\n"
                              "severity_default = ?,\n"
                              "active = ?,\n"
                              "updated_by = ?\n"
                              "WHERE id = ?",
                              type.issue_category_id, code, name, type.description, type.severity_default,
                              type.active, user_id, type.id);
}

Result<int> deactivate(db::Connection& connection, std::int32_t id)
{
    return connection.execute("UPDATE issue_types SET active = 0 WHERE id = ?", id);
}

} // namespace quorbel::issue_type_repository
