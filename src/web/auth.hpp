#pragma once

#include "web/reply.hpp"
#include "web/web_state.hpp"

#include <cstdint>
#include <expected>
#include <string>

namespace quorbel::auth {

// The owner of the Bearer token of an accepted request.
struct AuthUser {
    std::int64_t user_id {};

    // Reads only the request head: "Authorization: Bearer <token>", the token
    // taken byte for byte as sent. On refusal the answer is the whole reply.
    static std::expected<AuthUser, web::Response> extract(web::RequestHead const& head, WebState const& state);
};

web::TextResponse unauthorized(std::string message);

// The hash_token of the Bearer token of a request that extract accepted.
std::string token_hash_of(web::RequestHead const& head);

} // namespace quorbel::auth
