#pragma once

#include "records/record.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorbel {

// A full row of `users`; also what `insert_user` receives, with the plain
// password in `password_hash`.
struct DbUser {
    std::int64_t id {};
    std::string nick_name;
    std::string password_hash;
    std::string first_name;
    std::string last_name;
    std::optional<std::string> role;
    std::optional<std::string> email;
    std::optional<std::string> phone;
    std::int64_t active {};
    std::optional<std::string> last_login_at;
    std::int64_t failed_login_attempts {};
    std::string created_at;
};
QUORBEL_RECORD(DbUser,
               (id, nick_name, password_hash, first_name, last_name, role, email, phone, active, last_login_at,
                failed_login_attempts, created_at))

struct UpdateUserRequest {
    std::int64_t id {};
    std::string first_name;
    std::string last_name;
    std::optional<std::string> role;
    std::optional<std::string> email;
    std::optional<std::string> phone;
    std::int64_t active {};
    std::optional<std::string> new_password;
    // Asked when the logged-in user changes their own password.
    std::optional<std::string> current_password;
};
QUORBEL_RECORD(UpdateUserRequest,
               (id, first_name, last_name, role, email, phone, active, new_password, current_password))

// A user as pages and LAN clients see it: never with the password hash.
struct UserInfo {
    std::int64_t id {};
    std::string nick_name;
    std::string first_name;
    std::string last_name;
    std::optional<std::string> role;
    std::optional<std::string> email;
    std::optional<std::string> phone;
    std::optional<std::string> last_login_at;
    std::int64_t failed_login_attempts {};

    static UserInfo from(DbUser user);
    // The owner alone manages users, the LAN access and the installation.
    bool is_owner() const { return role == "owner"; }
};

// The refusal of an act only the owner may do.
inline constexpr std::string_view kOwnerOnlyText = "Operazione riservata al titolare";
QUORBEL_RECORD(UserInfo,
               (id, nick_name, first_name, last_name, role, email, phone, last_login_at, failed_login_attempts))

inline UserInfo UserInfo::from(DbUser user)
{
    return {
        .id = user.id,
        .nick_name = std::move(user.nick_name),
        .first_name = std::move(user.first_name),
        .last_name = std::move(user.last_name),
        .role = std::move(user.role),
        .email = std::move(user.email),
        .phone = std::move(user.phone),
        .last_login_at = std::move(user.last_login_at),
        .failed_login_attempts = user.failed_login_attempts,
    };
}

// Their JSON is read and written by code compiled once, in user_records.cpp.
#define QUORBEL_USER_RECORDS DbUser, UpdateUserRequest, UserInfo
QUORBEL_JSON_COMPILED_ELSEWHERE(QUORBEL_USER_RECORDS)

} // namespace quorbel
