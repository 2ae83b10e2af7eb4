#include "services/access_token_service.hpp"

#include "ground/fatal_fault.hpp"
#include "ground/local_time.hpp"
#include "repositories/access_token_repository.hpp"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>

namespace quorbel::access_token_service {

namespace {

constexpr std::int64_t kSecondsPerDay = 86'400;

std::string hex(std::span<unsigned char const> bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (auto const byte : bytes) {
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
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
    return hex(bytes);
}

Result<std::optional<std::string>> expiry_after_days(std::int64_t days, std::chrono::system_clock::time_point now)
{
    // A negative count would make a token that never expires by mistake;
    // 0 asks for that on purpose.
    if (days < 0)
        return std::unexpected(AppError::validation("La durata del token in giorni non può essere negativa"));
    if (days == 0)
        return std::nullopt;
    std::int64_t offset = 0;
    std::int64_t expiry = 0;
    std::optional<std::string> text;
    if (!__builtin_mul_overflow(days, kSecondsPerDay, &offset)
        && !__builtin_add_overflow(std::int64_t { std::chrono::system_clock::to_time_t(now) }, offset, &expiry))
        text = local_time::timestamp_of_seconds(expiry);
    if (!text)
        return std::unexpected(AppError::validation("Durata del token troppo lunga"));
    return text;
}

bool is_usable(AccessToken const& token, std::string_view now)
{
    // A deactivated or removed user keeps no access through tokens made earlier.
    if (token.active == 0 || !token.owner_active)
        return false;
    if (!token.expires_at || token.expires_at->empty())
        return true;
    return now <= std::string_view(*token.expires_at);
}

Result<NewAccessToken> create_token(db::Pool& pool, std::int64_t user_id, std::optional<std::string> name,
                                    std::int64_t days_valid)
{
    auto const expires_at = TRY(expiry_after_days(days_valid, std::chrono::system_clock::now()));
    auto token = new_token_text();
    auto connection = TRY(pool.acquire());
    auto const id = TRY(access_token_repository::insert(*connection, user_id, hash_token(token), name, expires_at));
    return NewAccessToken { .id = id, .token = std::move(token) };
}

Result<std::vector<AccessTokenInfo>> list_tokens(db::Pool& pool)
{
    auto connection = TRY(pool.acquire());
    return access_token_repository::list(*connection);
}

Result<void> revoke_token(db::Pool& pool, std::int64_t id)
{
    auto connection = TRY(pool.acquire());
    if (TRY(access_token_repository::deactivate(*connection, id)) == 0)
        return std::unexpected(AppError::not_found());
    return {};
}

Result<std::optional<std::int64_t>> validate_token(db::Pool& pool, std::string_view token)
{
    auto const row = TRY(find_token(pool, hash_token(token)));
    if (!row || !is_usable(*row, local_time::timestamp()))
        return std::nullopt;
    return row->user_id;
}

} // namespace quorbel::access_token_service
