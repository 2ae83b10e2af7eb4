#pragma once

#include "db/pool.hpp"
#include "records/user_records.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorbel::user_service {

// Argon2id PHC string (m=19456, t=2, p=1, 32-byte hash) over a fresh 16-byte salt.
Result<std::string> hash_password(std::string_view password);
// Reads algorithm, version and parameters from the stored string, so hashes
// made with other parameters keep working. An empty or malformed hash never
// verifies.
bool verify_password(std::string_view password, std::string_view stored_hash);

Result<std::vector<UserInfo>> get_users(db::Pool& pool);
Result<UserInfo> get_user_by_id(db::Pool& pool, std::int64_t id);
// An empty password is stored as an empty hash: such a user cannot log in.
Result<void> insert_user(db::Pool& pool, DbUser const& user);
// Data and, when a new password is given, the hash change together or not at all.
Result<void> update_user_data(db::Pool& pool, UpdateUserRequest const& user);

// Checks the credentials and records the attempt. The answer carries the
// values read before this log-in (the previous log-in time).
Result<UserInfo> login(db::Pool& pool, std::string_view nick, std::string_view password);

} // namespace quorbel::user_service
