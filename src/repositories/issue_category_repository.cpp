/*
 * Reads and writes the rows of `issue_categories`. The reads share one column list and append
 * their own ORDER BY or WHERE to it, while the writes run inside the caller's transaction. Rows
 * are switched off through `active` rather than deleted, and no read filters on that flag.
 */
#include "repositories/issue_category_repository.hpp"

#include "db/row_reading.hpp"

namespace quorbel::issue_category_repository {

namespace {

// A row never updated holds NULL in the update columns; the record reads
// them as empty text and user 0.
constexpr char const* kSelect = "SELECT id, code, name, description, active, created_at, created_by, "
                                "COALESCE(updated_at, '') AS updated_at, COALESCE(updated_by, 0) AS updated_by "
                                "FROM issue_categories ";

} // namespace

Result<std::vector<IssueCategory>> get_all(db::Connection& connection)
{
    return connection.query<IssueCategory>(std::string(kSelect) + "ORDER BY name", db::read<IssueCategory>);
}

Result<IssueCategory> get_by_id(db::Connection& connection, std::int64_t id)
{
    return db::query_one<IssueCategory>(connection, std::string(kSelect) + "WHERE id = ?", db::read<IssueCategory>, id);
}

// Finds inactive categories too, so a code held by a deactivated one still counts as taken for a
// caller that checks here first.
Result<std::optional<IssueCategory>> get_by_code(db::Connection& connection, std::string_view code)
{
    return connection.query_optional<IssueCategory>(std::string(kSelect) + "WHERE code = ?", db::read<IssueCategory>,
                                                    code);
}

Result<std::int64_t> insert(db::WriteTransaction& transaction, std::string_view code, std::string_view name,
                            std::optional<std::string> const& description, std::int64_t user_id)
{
    TRY(transaction.execute("INSERT INTO issue_categories (code, name, description, active, created_by)\n"
                            "VALUES (?, ?, ?, 1, ?)",
                            code, name, description, user_id));
    // Read straight after the insert, since a later insert on the same connection would replace
    // the id; TRY has already returned if the insert failed.
    return transaction.last_insert_id();
}

Result<int> update(db::WriteTransaction& transaction, UpdateIssueCategory const& category, std::string_view code,
                   std::string_view name, std::int64_t user_id)
{
    // Overwrites all the listed columns, so the caller passes complete values, not just the
    // changed ones. An unknown id gives 0.
    return transaction.execute("UPDATE issue_categories\n"
                               "SET code = ?, name = ?, description = ?, active = ?, updated_by = ?\n"
                               "WHERE id = ?",
                               code, name, category.description, category.active, user_id, category.id);
}

Result<int> deactivate(db::WriteTransaction& transaction, std::int32_t id)
{
    // SQLite counts matched rows, so deactivating an already inactive category still answers 1.
    return transaction.execute("UPDATE issue_categories SET active = 0 WHERE id = ?", id);
}

} // namespace quorbel::issue_category_repository
