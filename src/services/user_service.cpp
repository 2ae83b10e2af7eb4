/*
 * Keeps users and their passwords and runs the log-in. A log-in takes two calls: start_login
 * counts the attempt in the caller's AttemptThrottle and answers a delay, and after it login or
 * login_with_new_password checks the credentials. Both go through checked_login, which proves the
 * password, clears the throttle's count and then runs the step in which they differ. New passwords
 * are hashed before a write transaction opens, so the slow work does not hold the database.
 */
#include "services/user_service.hpp"

#include "db/changed_rows.hpp"
#include "ground/fatal_fault.hpp"
#include "ground/local_time.hpp"
#include "ground/logging.hpp"
#include "ground/text.hpp"
#include "repositories/user_repository.hpp"

#include <argon2.h>
#include <openssl/rand.h>

#include <array>

#ifndef QUORBEL_BUILT_IN_PASSWORD
#error "QUORBEL_BUILT_IN_PASSWORD must name the owner's starting password"
#endif

namespace quorbel::user_service {

namespace {

constexpr std::string_view kTarget = "quorbel_lib::services::user_service";

// These shape new hashes: two passes over 19456 KiB, which is 19 MiB, in one lane. Checking such a
// hash later needs the same memory and time again.
constexpr std::uint32_t kTimeCost = 2;
constexpr std::uint32_t kMemoryCostKib = 19456;
constexpr std::uint32_t kParallelism = 1;
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;

constexpr std::string_view kBuiltInPassword = QUORBEL_BUILT_IN_PASSWORD;
// The number also stands in the text of kPasswordTooWeak; change both together.
constexpr std::size_t kShortestPassword = 8;
constexpr std::string_view kPasswordTooWeak = "La password deve avere almeno 8 caratteri, non solo spazi";
constexpr std::string_view kPasswordIsBuiltIn = "La nuova password non può essere quella iniziale";
constexpr std::string_view kWrongCurrentPassword = "La password attuale non è corretta";
constexpr std::string_view kNobodyLoggedIn = "Nessun utente loggato";
constexpr std::string_view kTooManyAttempts = "Troppi tentativi di accesso: riprova tra qualche minuto";

// The closing dollar sign keeps the variants apart: a string that starts with $argon2id$ does not
// match $argon2i$, so the order of the tests is free.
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

// A hash made as every stored one is, of a password no one is asked for: a
// nick that names no user that may log in is checked against it, so that the
// time of the answer does not tell which nicks exist.
std::string const& stand_in_hash()
{
    // Computed on first use and then shared; a local static is initialised once even when several
    // threads arrive together.
    static std::string const hash = hash_password("stand-in for a user who cannot log in").value_or(std::string());
    return hash;
}

// The connection goes back before the password is checked, which is slow.
Result<std::optional<DbUser>> user_by_nick(db::Pool& pool, std::string_view nick)
{
    auto connection = TRY(pool.acquire());
    return user_repository::find_by_nick_name(*connection, nick);
}

// The user the nick names, once the password proves to be theirs. `user_id`
// is set as soon as the nick names a user.
Result<DbUser> checked_credentials(db::Pool& pool, std::string_view nick, std::string_view password,
                                   std::optional<std::int64_t>& user_id)
{
    auto user = TRY(user_by_nick(pool, nick));
    // Handed out by reference because a failure below carries only an error, yet the caller still
    // reports whose log-in was refused. It is set for an inactive user too.
    if (user)
        user_id = user->id;
    if (!user || user->active != 1) {
        // The result is dropped: the refusal is already settled and only the time spent matters.
        verify_password(password, stand_in_hash());
        return std::unexpected(user ? AppError::unauthorized() : AppError::user_not_found());
    }
    if (!verify_password(password, user->password_hash)) {
        // The failure is stored before the refusal goes out. If that write fails, its error is
        // returned in place of invalid_credentials.
        TRY(db::with_write_transaction(pool, [&user](db::WriteTransaction& transaction) {
            return user_repository::increment_failed_login_attempts(transaction, user->id);
        }));
        return std::unexpected(AppError::invalid_credentials());
    }
    return std::move(*user);
}

// Runs a log-in whose turn has come: checks the credentials, lets `accept`
// finish the log-in of the user they prove, and clears that user's count
// when they do.
template <class Accept>
LoginAttempt checked_login(db::Pool& pool, AttemptThrottle& attempts, std::string_view nick, std::string_view password,
                           Accept const& accept)
{
    std::optional<std::int64_t> user_id;
    auto user = checked_credentials(pool, nick, password, user_id);
    if (!user)
        return { std::unexpected(std::move(user).error()), user_id };
    // The key must be the one start_login counted under, or the count would stay. It is cleared
    // once the password is proven, so a refusal by accept, such as the demand for a new password,
    // does not leave the attempt counted.
    attempts.succeeded({ attempt_key(user->id) });
    if (auto accepted = accept(*user); !accepted)
        return { std::unexpected(std::move(accepted).error()), user_id };
    return { UserInfo::from(std::move(*user)), user_id };
}

// Only a logged-in user changes a password: their own with the current one,
// another's only when they are the owner.
Result<void> check_password_change(db::Pool& pool, UpdateUserRequest const& user,
                                   std::optional<UserInfo> const& acting_user)
{
    // Rights are settled first, then the rules for the new password, and the slow check of the
    // current one comes last. new_password is read without a test, so callers must make sure it is
    // set, as update_user_data does.
    if (!acting_user)
        return refused(std::string(kNobodyLoggedIn));
    bool const own = acting_user->id == user.id;
    if (!own && !acting_user->is_owner())
        return refused(std::string(kOwnerOnlyText));
    TRY(check_new_password(*user.new_password));
    if (!own)
        return {};
    auto connection = TRY(pool.acquire());
    auto const stored = TRY(user_repository::get_user_by_id(*connection, user.id));
    // A missing current password is checked as an empty one. A user stored with an empty hash is
    // refused here, since such a hash never verifies.
    if (!verify_password(user.current_password.value_or(""), stored.password_hash))
        return refused(std::string(kWrongCurrentPassword));
    return {};
}

} // namespace

Result<void> check_new_password(std::string_view password)
{
    // Length is counted before trimming, so eight blanks pass the first test and are caught by the
    // second.
    if (text::character_count(password) < kShortestPassword || text::trim(password).empty())
        return refused(std::string(kPasswordTooWeak));
    // Blanks around it are easily typed and easily guessed alike.
    if (text::trim(password) == kBuiltInPassword)
        return refused(std::string(kPasswordIsBuiltIn));
    return {};
}

Result<std::string> hash_password(std::string_view password)
{
    std::array<unsigned char, kSaltBytes> salt {};
    // RAND_bytes answers 1 only on success. The program stops rather than hash with a salt that is
    // still all zeros.
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1)
        fatal_fault::panic("the system's random source failed");
    auto const encoded_length = argon2_encodedlen(kTimeCost, kMemoryCostKib, kParallelism, kSaltBytes, kHashBytes,
                                                  Argon2_id);
    std::string encoded(encoded_length, '\0');
    int const status = argon2id_hash_encoded(kTimeCost, kMemoryCostKib, kParallelism, password.data(), password.size(),
                                             salt.data(), salt.size(), kHashBytes, encoded.data(), encoded.size());
    if (status != ARGON2_OK)
        return std::unexpected(AppError::password_hash(argon2_error_message(status)));
    // The computed length includes the terminating zero the C library writes; it is cut off here
    // so that it does not become part of the stored text.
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
    // argon2_verify expects a zero-terminated string, which a string_view does not promise, hence
    // the copy.
    std::string const encoded(stored_hash);
    int const status = argon2_verify(encoded.c_str(), password.data(), password.size(), *type);
    // A mismatch is an ordinary wrong password and is not logged; these two codes mean the stored
    // string itself cannot be used.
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
    // password_hash arrives here holding the plain password; its hashed form is passed to the
    // repository separately. An empty one skips both the rules and the hashing.
    if (!user.password_hash.empty())
        TRY(check_new_password(user.password_hash));
    std::string const hash = user.password_hash.empty() ? std::string() : TRY(hash_password(user.password_hash));
    return db::with_write_transaction(
        pool, [&](db::WriteTransaction& transaction) { return user_repository::insert_user(transaction, user, hash); });
}

Result<void> update_user_data(db::Pool& pool, UpdateUserRequest const& user, std::optional<UserInfo> const& acting_user)
{
    // An empty new password counts as none given, so the stored hash stays.
    bool const changes_password = user.new_password && !user.new_password->empty();
    if (changes_password)
        TRY(check_password_change(pool, user, acting_user));
    // Hashing is slow: do it before taking the write lock.
    std::string const hash = changes_password ? TRY(hash_password(*user.new_password)) : std::string();
    return db::with_write_transaction(pool, [&](db::WriteTransaction& transaction) -> Result<void> {
        // An unknown id fails here, before the password is touched.
        TRY(db::require_changed_row(user_repository::update_user_data(transaction, user)));
        if (!changes_password)
            return {};
        logging::info(kTarget, "PASSWORD CAMBIATA");
        return user_repository::update_password(transaction, user.id, hash);
    });
}

std::string attempt_key(std::optional<std::int64_t> user_id)
{
    // Id 7 gives "user 7"; the shared key cannot collide with such a key, since it does not begin
    // with "user ".
    return user_id ? "user " + std::to_string(*user_id) : std::string("unknown nick");
}

Result<AttemptThrottle::Clock::duration> start_login(db::Pool& pool, AttemptThrottle& attempts, std::string_view nick,
                                                     std::size_t typed_bytes)
{
    auto const user = TRY(user_by_nick(pool, nick));
    auto const key = attempt_key(user ? std::optional(user->id) : std::nullopt);
    // No value means the attempt was turned away, so there is no turn to wait for and the caller
    // gets a refusal instead of a delay.
    auto const wait = attempts.start_attempt({ key }, typed_bytes, AttemptThrottle::Clock::now());
    if (!wait)
        return refused(std::string(kTooManyAttempts));
    return *wait;
}

LoginAttempt login(db::Pool& pool, AttemptThrottle& attempts, std::string_view nick, std::string_view password)
{
    return checked_login(pool, attempts, nick, password, [&](DbUser const& user) -> Result<void> {
        // Reached only after the credentials are proven, so the demand for a new password is not
        // shown to someone who merely knows a nick. The last log-in time then stays as it was.
        if (password == kBuiltInPassword)
            return refused(std::string(kPasswordChangeRequired));
        return db::with_write_transaction(pool, [&user](db::WriteTransaction& transaction) {
            return user_repository::update_last_login_at(transaction, local_time::timestamp(), user.id);
        });
    });
}

LoginAttempt login_with_new_password(db::Pool& pool, AttemptThrottle& attempts, std::string_view nick,
                                     std::string_view password, std::string_view new_password)
{
    return checked_login(pool, attempts, nick, password, [&](DbUser const& user) -> Result<void> {
        // The old password is already proven here. A new one that breaks the rules or cannot be
        // hashed refuses the log-in before anything is written; the new hash and the log-in time
        // are then stored in one transaction.
        TRY(check_new_password(new_password));
        auto const hash = TRY(hash_password(new_password));
        return db::with_write_transaction(pool, [&](db::WriteTransaction& transaction) -> Result<void> {
            logging::info(kTarget, "PASSWORD CAMBIATA");
            TRY(user_repository::update_password(transaction, user.id, hash));
            return user_repository::update_last_login_at(transaction, local_time::timestamp(), user.id);
        });
    });
}

} // namespace quorbel::user_service
