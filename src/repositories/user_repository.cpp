#include "repositories/user_repository.hpp"

#include "db/row_reading.hpp"

namespace quorbel::user_repository {

namespace {

constexpr char const* kUserColumns = "SELECT id, nick_name, password_hash, first_name, last_name, role, email, phone, "
                                     "active, last_login_at, failed_login_attempts, created_at FROM users ";

DbUser map_user(db::Row const& row)
{
    return DbUser {
        .id = row.integer("id"),
        .nick_name = row.text("nick_name"),
        .password_hash = row.text("password_hash"),
        .first_name = row.text("first_name"),
        .last_name = row.text("last_name"),
        .role = row.optional_text("role"),
        .email = row.optional_text("email"),
        .phone = row.optional_text("phone"),
        .active = row.integer("active"),
        .last_login_at = row.optional_text("last_login_at"),
        .failed_login_attempts = row.integer("failed_login_attempts"),
        .created_at = row.text("created_at"),
    };
}

} // namespace

Result<std::vector<DbUser>> get_active_users(db::Connection& connection)
{
    return connection.query<DbUser>(std::string(kUserColumns) + "WHERE active = 1 ORDER BY last_name, first_name",
                                    map_user);
}

Result<DbUser> get_user_by_id(db::Connection& connection, std::int64_t id)
{
    return db::query_one<DbUser>(connection, std::string(kUserColumns) + "WHERE id = ? ORDER BY last_name, first_name",
                                 map_user, id);
}

Result<std::optional<DbUser>> find_by_nick_name(db::Connection& connection, std::string_view nick)
{
    return connection.query_optional<DbUser>("SELECT * FROM users WHERE nick_name = ?", map_user, nick);
}

Result<void> insert_user(db::Connection& connection, DbUser const& user, std::string_view password_hash)
{
    TRY(connection.execute("INSERT INTO users (nick_name, password_hash, first_name, last_name, role, email, phone, "
                           "active) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                           user.nick_name, password_hash, user.first_name, user.last_name, user.role, user.email,
                           user.phone, user.active));
    return {};
}

Result<int> update_user_data(db::Connection& transaction, UpdateUserRequest const& user)
{
    return transaction.execute("UPDATE users SET first_name = ?, last_name = ?, role = ?, email = ?, phone = ?, "
                               "active = ? WHERE id = ?",
                               user.first_name, user.last_name, user.role, user.email, user.phone, user.active, user.id);
}

Result<void> update_password(db::Connection& transaction, std::int64_t id, std::string_view password_hash)
{
    TRY(transaction.execute("UPDATE users SET password_hash = ? WHERE id = ?", password_hash, id));
    return {};
}

Result<void> increment_failed_login_attempts(db::Connection& connection, std::int64_t id)
{
    TRY(connection.execute("UPDATE users SET failed_login_attempts = failed_login_attempts + 1 WHERE id = ?", id));
    return {};
}

Result<void> update_last_login_at(db::Connection& connection, std::string_view time, std::int64_t id)
{
    TRY(connection.execute("UPDATE users SET last_login_at = ? WHERE id = ?", time, id));
    return {};
}

} // namespace quorbel::user_repository
