/*
 * Issues access tokens, revokes them and tells which user a presented token belongs to. A token is
 * random text handed out once; the database sees only its hash, and validation hashes the
 * presented text, looks up the row and checks token, owner and expiry. TokenCache puts a memory of
 * confirmed tokens before that lookup. It is tied to a change counter for the tokens and users
 * tables, which must be read before the rows so that a change during the read cannot leave an
 * outdated answer in memory.
 */
#include "services/access_token_service.hpp"

#include "db/changed_rows.hpp"
#include "ground/clock.hpp"
#include "ground/fatal_fault.hpp"
#include "ground/local_time.hpp"
#include "repositories/access_token_repository.hpp"
#include "services/service_support.hpp"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>
#include <ctime>
#include <mutex>

namespace quorbel::access_token_service {

namespace {

constexpr std::int64_t kSecondsPerDay = 86'400;

std::string hex(std::span<unsigned char const> bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (auto const byte : bytes) {
        // High half first, so the byte 0xa7 becomes "a7".
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0f];
    }
    return text;
}

// Every request of the LAN server passes here, so the pool's connection is
// held for the lookup alone.
Result<std::optional<AccessToken>> find_token(db::Pool& pool, std::string const& token_hash)
{
    auto connection = TRY(pool.acquire());
    return access_token_repository::find_by_hash(*connection, token_hash);
}

// Far more tokens than a business issues; a flood of new ones only empties it.
constexpr std::size_t kMostRemembered = 4096;

// The local time of this second, made once a second per thread: localtime
// takes a process-wide lock, and every LAN request compares an expiry with it.
std::string const& timestamp_of_this_second()
{
    thread_local std::time_t second = -1;
    thread_local std::string text;
    auto const now = Clock::now();
    // The initial -1 makes a thread's first call fill the text. The returned reference is to that
    // thread's own string, which a later call on the thread may rewrite.
    if (auto const this_second = std::chrono::system_clock::to_time_t(now); this_second != second) {
        text = local_time::timestamp(now);
        second = this_second;
    }
    return text;
}

bool not_expired(std::optional<std::string> const& expires_at, std::string_view now)
{
    // Comparing text gives the right answer only while both sides are written in the same format,
    // one that sorts by time. An absent or empty expiry means no limit.
    return !expires_at || expires_at->empty() || now <= std::string_view(*expires_at);
}

} // namespace

std::string hash_token(std::string_view token)
{
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest {};
    SHA256(reinterpret_cast<unsigned char const*>(token.data()), token.size(), digest.data());
    return hex(digest);
}

std::string new_token_text()
{
    std::array<unsigned char, 16> bytes {};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
        fatal_fault::panic("the system's random source failed");
    // These two lines set the UUID's version and variant bits and keep the rest random: 0xab
    // becomes 0x4b here, and 0xff becomes 0xbf below.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
    return hex(bytes);
}

Result<std::optional<std::string>> expiry_after_days(std::int64_t days, std::chrono::system_clock::time_point now)
{
    // A negative count would make a token that never expires by mistake;
    // 0 asks for that on purpose.
    if (days < 0)
        return refused("La durata del token in giorni non può essere negativa");
    if (days == 0)
        return std::nullopt;
    std::int64_t offset = 0;
    std::int64_t expiry = 0;
    std::optional<std::string> text;
    // A day counts as 86,400 seconds, so 30 days add 2,592,000. If either step overflows, text
    // stays empty and the request is refused below, just like an expiry that cannot be written as
    // a timestamp.
    if (!__builtin_mul_overflow(days, kSecondsPerDay, &offset)
        && !__builtin_add_overflow(std::int64_t { std::chrono::system_clock::to_time_t(now) }, offset, &expiry))
        text = local_time::timestamp_of_seconds(expiry);
    if (!text)
        return refused("Durata del token troppo lunga");
    return text;
}

bool is_usable(AccessToken const& token, std::string_view now)
{
    // A deactivated or removed user keeps no access through tokens made earlier.
    if (token.active == 0 || !token.owner_active)
        return false;
    return not_expired(token.expires_at, now);
}

Result<NewAccessToken> create_token(db::Pool& pool, std::int64_t user_id, std::optional<std::string> name,
                                    std::int64_t days_valid)
{
    // Worked out before the transaction opens, so a refused duration writes nothing.
    auto const expires_at = TRY(expiry_after_days(days_valid, Clock::now()));
    auto token = new_token_text();
    auto const id = TRY(db::with_write_transaction(pool, [&](db::WriteTransaction& transaction) {
        return access_token_repository::insert(transaction, user_id, hash_token(token), name, expires_at);
    }));
    // The token is moved out only now because the lambda above still needed it for hashing.
    return NewAccessToken { .id = id, .token = std::move(token) };
}

Result<std::vector<AccessTokenInfo>> list_tokens(db::Pool& pool)
{
    return service_support::read_pooled(pool, access_token_repository::list);
}

Result<void> revoke_token(db::Pool& pool, std::int64_t id)
{
    return db::with_write_transaction(pool, [id](db::WriteTransaction& transaction) {
        return db::require_changed_row(access_token_repository::deactivate(transaction, id));
    });
}

Result<std::optional<std::int64_t>> validate_token(db::Pool& pool, std::string_view token)
{
    auto const row = TRY(find_token(pool, hash_token(token)));
    // Unknown, revoked and expired tokens, and those of inactive owners, all get the same empty
    // answer; an error means the lookup itself failed.
    if (!row || !is_usable(*row, local_time::timestamp()))
        return std::nullopt;
    return row->user_id;
}

// The counter is obtained through m_pool, so m_pool must stay declared before m_changes. Users are
// watched as well as tokens because deactivating an owner ends the use of their tokens.
TokenCache::TokenCache(std::shared_ptr<db::Pool> pool)
    : m_pool(std::move(pool))
    , m_changes(m_pool->watch_changes({ "access_tokens", "users" }))
{
}

Result<std::optional<std::int64_t>> TokenCache::validate(std::string_view token)
{
    return validate_hash(hash_token(token));
}

Result<std::optional<std::int64_t>> TokenCache::validate_hash(std::string token_hash)
{
    // Read before the rows: a change committed during the read makes what
    // was read count as stale.
    auto const changes = m_changes->load(std::memory_order_acquire);
    if (auto const user_id = remembered(token_hash, changes))
        return user_id;
    // Taken before the lookup, so the time spent reading counts towards kConfirmedFor instead of
    // extending it.
    auto const asked_at = std::chrono::steady_clock::now();
    auto const row = TRY(find_token(*m_pool, token_hash));
    // A refusal is not remembered, so an unusable token is looked up again each time.
    if (!row || !is_usable(*row, timestamp_of_this_second()))
        return std::nullopt;
    remember(std::move(token_hash),
             Usable { .user_id = row->user_id, .expires_at = row->expires_at, .confirmed_at = asked_at }, changes);
    return row->user_id;
}

std::optional<std::int64_t> TokenCache::remembered(std::string const& token_hash, std::uint64_t changes) const
{
    std::shared_lock lock(m_mutex);
    // The whole map belongs to one change count; under any other count none of its entries may
    // answer.
    if (m_changes_seen != changes)
        return std::nullopt;
    auto const found = m_usable.find(token_hash);
    if (found == m_usable.end() || std::chrono::steady_clock::now() - found->second.confirmed_at > kConfirmedFor
        || !not_expired(found->second.expires_at, timestamp_of_this_second()))
        return std::nullopt;
    return found->second.user_id;
}

void TokenCache::remember(std::string token_hash, Usable usable, std::uint64_t changes_before_reading)
{
    std::lock_guard lock(m_mutex);
    // With the map at count 5 and rows read at 6, the map is emptied and moves to 6 if the counter
    // still says 6. If it already says 7, the rows may be outdated and are not kept.
    if (m_changes_seen != changes_before_reading) {
        // Only rows read at the latest count may start a new set.
        if (m_changes->load(std::memory_order_acquire) != changes_before_reading)
            return;
        m_usable.clear();
        m_changes_seen = changes_before_reading;
    }
    // Emptying costs only fresh lookups, and doing it before the insert keeps the map within the
    // limit.
    if (m_usable.size() >= kMostRemembered)
        m_usable.clear();
    // Replaces an existing entry, so a token confirmed again gets its new confirmed_at.
    m_usable.insert_or_assign(std::move(token_hash), std::move(usable));
}

} // namespace quorbel::access_token_service
