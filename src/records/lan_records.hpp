#pragma once

#include "records/record.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace quorbel {

struct LanStatusOff { };
struct LanStatusRunning {
    std::string url;
};
struct LanStatusError {
    std::string message;
};

// The LAN server's status: "off", {"running":{"url"}} or {"error":{"message"}}.
using LanStatus = std::variant<LanStatusOff, LanStatusRunning, LanStatusError>;

nlohmann::ordered_json to_json(LanStatus const& status);

// One row of `access_tokens` as the token check reads it, with whether its
// user still exists and is active.
struct AccessToken {
    std::int64_t id {};
    std::int64_t user_id {};
    std::string token_hash;
    std::optional<std::string> name;
    std::optional<std::string> expires_at;
    std::int64_t active {};
    bool owner_active {};
};
QUORBEL_RECORD(AccessToken, (id, user_id, token_hash, name, expires_at, active, owner_active))

// The answer of a token creation: the only time the token text leaves the
// back end.
struct NewAccessToken {
    std::int64_t id {};
    std::string token;
};
QUORBEL_RECORD(NewAccessToken, (id, token))

// A listed token: never its text nor its hash.
struct AccessTokenInfo {
    std::int64_t id {};
    std::int64_t user_id {};
    std::string user_name;
    std::optional<std::string> name;
    std::string created_at;
    std::optional<std::string> expires_at;
    std::int64_t active {};
};
QUORBEL_RECORD(AccessTokenInfo, (id, user_id, user_name, name, created_at, expires_at, active))

struct AuthRequest {
    std::string token;
};
QUORBEL_RECORD(AuthRequest, (token))

struct AuthResponse {
    std::int64_t user_id {};
    std::string user_name;
    std::optional<std::string> role;
};
QUORBEL_RECORD(AuthResponse, (user_id, user_name, role))

// Their JSON is read and written by code compiled once, in lan_records.cpp.
#define QUORBEL_LAN_RECORDS AccessToken, NewAccessToken, AccessTokenInfo, AuthRequest, AuthResponse
QUORBEL_JSON_COMPILED_ELSEWHERE(QUORBEL_LAN_RECORDS)

} // namespace quorbel
