#pragma once

#include "db/sqlite_connection.hpp"
#include "db/write_transaction.hpp"
#include "records/user_records.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quorbel::user_repository {

// Active users, ordered by last name, then first name.
Result<std::vector<DbUser>> get_active_users(db::Connection& connection);
// A missing row is a database error, as for any query that expects one row.
Result<DbUser> get_user_by_id(db::Connection& connection, std::int64_t id);
Result<std::optional<DbUser>> find_by_nick_name(db::Connection& connection, std::string_view nick);
Result<void> insert_user(db::WriteTransaction& transaction, DbUser const& user, std::string_view password_hash);
// Answers the number of rows changed.
Result<int> update_user_data(db::WriteTransaction& transaction, UpdateUserRequest const& user);
Result<void> update_password(db::WriteTransaction& transaction, std::int64_t id, std::string_view password_hash);
Result<void> increment_failed_login_attempts(db::WriteTransaction& transaction, std::int64_t id);
Result<void> update_last_login_at(db::WriteTransaction& transaction, std::string_view time, std::int64_t id);

} // namespace quorbel::user_repository
