#include "repositories/issue_category_repository.hpp"

#include "db/row_reading.hpp"

namespace quorbel::issue_category_repository {

namespace {

constexpr char const* kBaseQuery = "SELECT\n"
                                   "    id,\n"
                                   "    code,\n"
                                   "    name,\n"
                                   "    description,\n"
                                   "    active,\n"
                                   "    created_at,\n"
                                   "    created_by,\n"
                                   "    updated_at,\n"
                                   "    updated_by\n"
                                   "FROM issue_categories\n";

IssueCategory map_category(db::Row const& row)
{
    return IssueCategory {
        .id = db::integer32(row, "id"),
        .code = row.text("code"),
        .name = row.text("name"),
        .description = row.optional_text("description"),
        .active = db::integer32(row, "active"),
        .created_at = db::text_or_empty(row, "created_at"),
        .created_by = db::integer_or_zero(row, "created_by"),
        .updated_at = db::text_or_empty(row, "updated_at"),
        .updated_by = db::integer_or_zero(row, "updated_by"),
    };
}

} // namespace

Result<std::vector<IssueCategory>> get_all(db::Connection& connection)
{
    return connection.query<IssueCategory>(std::string(kBaseQuery) + "ORDER BY name", map_category);
}

Result<IssueCategory> get_by_id(db::Connection& connection, std::int64_t id)
{
    return db::query_one<IssueCategory>(connection, std::string(kBaseQuery) + "WHERE id = ?", map_category, id);
}

Result<std::optional<IssueCategory>> get_by_code(db::Connection& connection, std::string_view code)
{
    return connection.query_optional<IssueCategory>(std::string(kBaseQuery) + "WHERE code = ?", map_category, code);
}

Result<std::int64_t> insert(db::Connection& connection, std::string_view code, std::string_view name,
                            std::optional<std::string> const& description, std::int64_t user_id)
{
    TRY(connection.execute("INSERT INTO issue_categories (code, name, description, active, created_by)\n"
                           "VALUES (?, ?, ?, 1, ?)",
                           code, name, description, user_id));
    return connection.last_insert_id();
}

Result<int> update(db::Connection& connection, UpdateIssueCategory const& category, std::string_view code,
                   std::string_view name, std::int64_t user_id)
{
    return connection.execute("UPDATE issue_categories\n"
                              "SET code = ?, name = ?, description = ?, active = ?, updated_by = ?\n"
                              "WHERE id = ?",
                              code, name, category.description, category.active, user_id, category.id);
}

Result<int> deactivate(db::Connection& connection, std::int32_t id)
{
    return connection.execute("UPDATE issue_categories SET active = 0 WHERE id = ?", id);
}

} // namespace quorbel::issue_category_repository
