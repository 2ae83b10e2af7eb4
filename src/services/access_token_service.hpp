#pragma once

#include "db/pool.hpp"
#include "records/lan_records.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorbel::access_token_service {

// SHA-256 of the token text as 64 lower-case hex digits: the only form in
// which a token is stored or looked up.
std::string hash_token(std::string_view token);

// 32 lower-case hex digits: the 16 bytes of a random version-4 UUID.
std::string new_token_text();

// The local time `days` whole days after `now`; none for 0 or fewer days.
// Refused when that instant has no four-digit local year.
Result<std::optional<std::string>> expiry_after_days(std::int64_t days, std::chrono::system_clock::time_point now);

// A token with no expiry never expires; otherwise it is usable up to and
// including the second its expiry names (compared as text with `now`). A
// token whose user is deactivated or gone is never usable.
bool is_usable(AccessToken const& token, std::string_view now);

// Stores only the hash; the answer is the one place the token text appears.
Result<NewAccessToken> create_token(db::Pool& pool, std::int64_t user_id, std::optional<std::string> name,
                                    std::int64_t days_valid);
Result<std::vector<AccessTokenInfo>> list_tokens(db::Pool& pool);
// Revoking is permanent; revoking twice is no error, an unknown id is NotFound.
Result<void> revoke_token(db::Pool& pool, std::int64_t id);
// The owner's id when the token is recorded, active and not expired.
Result<std::optional<std::int64_t>> validate_token(db::Pool& pool, std::string_view token);

} // namespace quorbel::access_token_service
