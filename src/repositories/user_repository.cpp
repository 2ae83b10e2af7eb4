/*
 * Keeps the rows of the users table: reads go through one shared SELECT built from the DbUser
 * record, and writes run on the caller's transaction without committing it. Profile data, password
 * hash, failed login count and last login time are each changed by a statement of their own, so
 * one kind of change leaves the others as they were.
 */
#include "repositories/user_repository.hpp"

#include "db/row_reading.hpp"

namespace quorbel::user_repository {

namespace {

std::string select_users() { return "SELECT " + db::columns_of<DbUser>() + " FROM users "; }

} // namespace

Result<std::vector<DbUser>> get_active_users(db::Connection& connection)
{
    return connection.query<DbUser>(select_users() + "WHERE active = 1 ORDER BY last_name, first_name",
                                    db::read<DbUser>);
}

Result<DbUser> get_user_by_id(db::Connection& connection, std::int64_t id)
{
    return db::query_one<DbUser>(connection, select_users() + "WHERE id = ? ORDER BY last_name, first_name",
                                 db::read<DbUser>, id);
}

Result<std::optional<DbUser>> find_by_nick_name(db::Connection& connection, std::string_view nick)
{
    // No match is an empty answer rather than an error. Inactive users are found too, so a caller
    // that cares must look at the active field itself.
    return connection.query_optional<DbUser>(select_users() + "WHERE nick_name = ?", db::read<DbUser>, nick);
}

Result<void> insert_user(db::WriteTransaction& transaction, DbUser const& user, std::string_view password_hash)
{
    TRY(transaction.execute("INSERT INTO users (nick_name, password_hash, first_name, last_name, role, email, phone, "
                            "active) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                            user.nick_name, password_hash, user.first_name, user.last_name, user.role, user.email,
                            user.phone, user.active));
    return {};
}

Result<int> update_user_data(db::WriteTransaction& transaction, UpdateUserRequest const& user)
{
    // Neither nick_name nor password_hash is among these columns, so both survive an edit of the
    // profile.
    return transaction.execute("UPDATE users SET first_name = ?, last_name = ?, role = ?, email = ?, phone = ?, "
                               "active = ? WHERE id = ?",
                               user.first_name, user.last_name, user.role, user.email, user.phone, user.active,
                               user.id);
}

Result<void> update_password(db::WriteTransaction& transaction, std::int64_t id, std::string_view password_hash)
{
    TRY(transaction.execute("UPDATE users SET password_hash = ? WHERE id = ?", password_hash, id));
    return {};
}

Result<void> increment_failed_login_attempts(db::WriteTransaction& transaction, std::int64_t id)
{
    // The database adds to the stored value itself, so no count has to be read first: 2 becomes 3.
    TRY(transaction.execute("UPDATE users SET failed_login_attempts = failed_login_attempts + 1 WHERE id = ?", id));
    return {};
}

Result<void> update_last_login_at(db::WriteTransaction& transaction, std::string_view time, std::int64_t id)
{
    TRY(transaction.execute("UPDATE users SET last_login_at = ? WHERE id = ?", time, id));
    return {};
}

} // namespace quorbel::user_repository
