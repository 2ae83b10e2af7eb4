/*
 * Stores issue types, each tied to a category by `issue_category_id`. Reads build on one shared
 * SELECT and return that id as it stands, without joining the category. Writes take the code and
 * name as separate arguments beside the record, and run in the transaction they are given.
 * Deactivation keeps the row, so its id can still be read.
 */
#include "repositories/issue_type_repository.hpp"

#include "db/row_reading.hpp"

namespace quorbel::issue_type_repository {

namespace {

// A row never updated holds NULL in the update columns; the record reads
// them as empty text and user 0.
constexpr char const* kSelect = "SELECT id, issue_category_id, code, name, description, severity_default, active, "
                                "created_at, created_by, "
                                "COALESCE(updated_at, '') AS updated_at, COALESCE(updated_by, 0) AS updated_by "
                                "FROM issue_types ";

} // namespace

// Lists the types of all categories together, inactive ones included; a caller wanting one
// category or only active types filters the result.
Result<std::vector<IssueType>> get_all(db::Connection& connection)
{
    return connection.query<IssueType>(std::string(kSelect) + "ORDER BY name", db::read<IssueType>);
}

Result<IssueType> get_by_id(db::Connection& connection, std::int64_t id)
{
    return db::query_one<IssueType>(connection, std::string(kSelect) + "WHERE id = ?", db::read<IssueType>, id);
}

// The lookup ignores the category: a code is searched across the whole table, not within one
// `issue_category_id`.
Result<std::optional<IssueType>> get_by_code(db::Connection& connection, std::string_view code)
{
    return connection.query_optional<IssueType>(std::string(kSelect) + "WHERE code = ?", db::read<IssueType>, code);
}

Result<std::int64_t> insert(db::WriteTransaction& transaction, CreateIssueType const& type, std::string_view code,
                            std::string_view name, std::int64_t user_id)
{
    // Values bind by position, so their order must follow the column list. `active` is the literal
    // 1 and takes no argument: seven columns, six bound values.
    TRY(transaction.execute("INSERT INTO issue_types (\n"
                            "    issue_category_id,\n"
                            "    code,\n"
                            "    name,\n"
                            "    description,\n"
                            "    severity_default,\n"
                            "    active,\n"
                            "    created_by\n"
                            ") VALUES (?, ?, ?, ?, ?, 1, ?)",
                            type.issue_category_id, code, name, type.description, type.severity_default, user_id));
    return transaction.last_insert_id();
}

Result<int> update(db::WriteTransaction& transaction, UpdateIssueType const& type, std::string_view code,
                   std::string_view name, std::int64_t user_id)
{
    // `type.id` binds last, to the WHERE. Setting `issue_category_id` here can move a type to
    // another category.
    return transaction.execute("UPDATE issue_types\n"
                               "SET issue_category_id = ?,\n"
                               "code = ?,\n"
                               "name = ?,\n"
                               "description = ?,\n"
                               "severity_default = ?,\n"
                               "active = ?,\n"
                               "updated_by = ?\n"
                               "WHERE id = ?",
                               type.issue_category_id, code, name, type.description, type.severity_default, type.active,
                               user_id, type.id);
}

Result<int> deactivate(db::WriteTransaction& transaction, std::int32_t id)
{
    // Touches only `active`; `update` can set it back to 1.
    return transaction.execute("UPDATE issue_types SET active = 0 WHERE id = ?", id);
}

} // namespace quorbel::issue_type_repository
