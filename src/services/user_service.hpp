#pragma once

#include "db/pool.hpp"
#include "ground/attempt_throttle.hpp"
#include "records/user_records.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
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
// A password a user may choose: at least 8 characters, not only blanks and
// not the built-in starting password, with or without blanks around it.
Result<void> check_new_password(std::string_view password);

// An empty password is stored as an empty hash: such a user cannot log in.
Result<void> insert_user(db::Pool& pool, DbUser const& user);
// Data and, when a new password is given, the hash change together or not at
// all. Only a logged-in user (`acting_user`) changes a password: one's own
// only with the current one in `current_password`, another's only as the
// owner.
Result<void> update_user_data(db::Pool& pool, UpdateUserRequest const& user,
                              std::optional<UserInfo> const& acting_user);

// A log-in's outcome, with the id of the user the nick named, when it named
// one, so that a refusal can be logged without anything that was typed.
struct LoginAttempt {
    Result<UserInfo> user;
    std::optional<std::int64_t> user_id;
};

// The refusal of a log-in with the built-in starting password: the user must
// choose another first, through `login_with_new_password`.
inline constexpr std::string_view kPasswordChangeRequired = "Cambio password obbligatorio al primo accesso";

// The key log-in attempts are counted under: the user the nick names,
// whatever its letter case, or one key shared by every nick that names none.
std::string attempt_key(std::optional<std::int64_t> user_id);
// Counts a log-in attempt under the user `nick` names and answers how long it
// must wait before `login` checks it: attempts for a user who failed often
// wait for their turn (`AttemptThrottle`), keeping `typed_bytes` meanwhile.
// An attempt the throttle will not queue is refused with the delay's message.
// The caller waits without holding a thread.
Result<AttemptThrottle::Clock::duration> start_login(db::Pool& pool, AttemptThrottle& attempts, std::string_view nick,
                                                     std::size_t typed_bytes);
// Checks the credentials of an attempt started with `start_login` once its
// turn has come; a success clears the user's count. An unknown nick costs the
// same time as a wrong password. The answer carries the values read before
// this log-in (the previous log-in time).
LoginAttempt login(db::Pool& pool, AttemptThrottle& attempts, std::string_view nick, std::string_view password);
// The same log-in, which first replaces the password with `new_password`.
LoginAttempt login_with_new_password(db::Pool& pool, AttemptThrottle& attempts, std::string_view nick,
                                     std::string_view password, std::string_view new_password);

} // namespace quorbel::user_service
