#include "services/user_service.hpp"

#include "db/changed_rows.hpp"
#include "ground/fatal_fault.hpp"
#include "ground/local_time.hpp"
#include "ground/logging.hpp"
#include "repositories/user_repository.hpp"

#include <argon2.h>
#include <openssl/rand.h>

#include <array>

namespace quorbel::user_service {

namespace {

constexpr std::string_view kTarget = "quorbel_lib::services::user_service";

constexpr std::uint32_t kTimeCost = 2;
constexpr std::uint32_t kMemoryCostKib = 19456;
constexpr std::uint32_t kParallelism = 1;
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;

std::optional<argon2_type> argon2_type_of(std::string_view phc)
{
    if (phc.starts_with("$argon2id$"))
        return Argon2_id;
    if (phc.starts_with("$argon2i$"))
        return Argon2_i;
    if (phc.starts_with("$argon2d$"))
        return Argon2_d;
    return std::nullopt;
}

void log_invalid_hash(std::string_view reason)
{
    logging::error(kTarget, "Invalid password hash: " + std::string(reason));
}

} // namespace

Result<std::string> hash_password(std::string_view password)
{
    std::array<unsigned char, kSaltBytes> salt {};
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1)
        fatal_fault::panic("the system's random source failed");
    auto const encoded_length = argon2_encodedlen(kTimeCost, kMemoryCostKib, kParallelism, kSaltBytes, kHashBytes, Argon2_id);
    std::string encoded(encoded_length, '\0');
    int const status = argon2id_hash_encoded(kTimeCost, kMemoryCostKib, kParallelism, password.data(), password.size(),
                                             salt.data(), salt.size(), kHashBytes, encoded.data(), encoded.size());
    if (status != ARGON2_OK)
        return std::unexpected(AppError::password_hash(argon2_error_message(status)));
    encoded.resize(encoded.find('\0'));
    return encoded;
}

bool verify_password(std::string_view password, std::string_view stored_hash)
{
    if (stored_hash.empty()) {
        log_invalid_hash("empty hash");
        return false;
    }
    auto const type = argon2_type_of(stored_hash);
    if (!type) {
        log_invalid_hash("not an Argon2 PHC string");
        return false;
    }
    std::string const encoded(stored_hash);
    int const status = argon2_verify(encoded.c_str(), password.data(), password.size(), *type);
    if (status == ARGON2_DECODING_FAIL || status == ARGON2_INCORRECT_TYPE)
        log_invalid_hash(argon2_error_message(status));
    return status == ARGON2_OK;
}

Result<std::vector<UserInfo>> get_users(db::Pool& pool)
{
    auto connection = TRY(pool.acquire());
    auto users = TRY(user_repository::get_active_users(*connection));
    std::vector<UserInfo> infos;
    infos.reserve(users.size());
    for (auto& user : users)
        infos.push_back(UserInfo::from(std::move(user)));
    return infos;
}

Result<UserInfo> get_user_by_id(db::Pool& pool, std::int64_t id)
{
    auto connection = TRY(pool.acquire());
    return UserInfo::from(TRY(user_repository::get_user_by_id(*connection, id)));
}

Result<void> insert_user(db::Pool& pool, DbUser const& user)
{
    std::string const hash = user.password_hash.empty() ? std::string() : TRY(hash_password(user.password_hash));
    auto connection = TRY(pool.acquire());
    return user_repository::insert_user(*connection, user, hash);
}

Result<void> update_user_data(db::Pool& pool, UpdateUserRequest const& user)
{
    bool const changes_password = user.new_password && !user.new_password->empty();
    // Hashing is slow: do it before taking the write lock.
    std::string const hash = changes_password ? TRY(hash_password(*user.new_password)) : std::string();
    return db::with_write_transaction(pool, [&](db::Connection& transaction) -> Result<void> {
        TRY(db::require_changed_row(user_repository::update_user_data(transaction, user)));
        if (!changes_password)
            return {};
        logging::info(kTarget, "PASSWORD CAMBIATA");
        return user_repository::update_password(transaction, user.id, hash);
    });
}

Result<UserInfo> login(db::Pool& pool, std::string_view nick, std::string_view password)
{
    auto connection = TRY(pool.acquire());
    auto user = TRY(user_repository::find_by_nick_name(*connection, nick));
    if (!user)
        return std::unexpected(AppError::user_not_found());
    if (user->active != 1)
        return std::unexpected(AppError::unauthorized());
    if (!verify_password(password, user->password_hash)) {
        TRY(user_repository::increment_failed_login_attempts(*connection, user->id));
        return std::unexpected(AppError::invalid_credentials());
    }
    TRY(user_repository::update_last_login_at(*connection, local_time::timestamp(), user->id));
    return UserInfo::from(std::move(*user));
}

} // namespace quorbel::user_service
