#pragma once

#include "db/pool.hpp"
#include "records/lan_records.hpp"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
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

// Usable tokens, answered from memory once the database has confirmed them,
// so that a request needs no connection for its token. Any change of a token
// or a user that the program commits drops them all, and a token's expiry is
// checked on every answer: a revocation, an expiry, a user deactivated takes
// effect on the very next request. A change made to the file by another
// program is seen within kConfirmedFor.
class TokenCache {
public:
    static constexpr std::chrono::seconds kConfirmedFor { 1 };

    explicit TokenCache(std::shared_ptr<db::Pool> pool);

    // The same answer as validate_token.
    Result<std::optional<std::int64_t>> validate(std::string_view token);
    // The same for the token whose hash_token this is.
    Result<std::optional<std::int64_t>> validate_hash(std::string token_hash);

private:
    struct Usable {
        std::int64_t user_id;
        std::optional<std::string> expires_at;
        std::chrono::steady_clock::time_point confirmed_at;
    };

    std::optional<std::int64_t> remembered(std::string const& token_hash, std::uint64_t changes) const;
    void remember(std::string token_hash, Usable usable, std::uint64_t changes_before_reading);

    std::shared_ptr<db::Pool> m_pool;
    std::shared_ptr<db::ChangeCounters::Counter const> m_changes;
    mutable std::shared_mutex m_mutex;
    // Read when the change count was m_changes_seen.
    std::unordered_map<std::string, Usable> m_usable;
    std::uint64_t m_changes_seen { 0 };
};

} // namespace quorbel::access_token_service
