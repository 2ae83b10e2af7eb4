/*
 * Turns a request's Authorization header into a user id or a finished refusal. The parsed token
 * goes to the shared token service, whose outcome selects the user, a 401, or a database or server
 * error reply. Hashing reuses the same parsing, so both work on identical token bytes.
 */
#include "web/auth.hpp"

#include "ground/logging.hpp"
#include "services/access_token_service.hpp"

#include <algorithm>
#include <optional>
#include <string_view>

namespace quorbel::auth {

namespace {

constexpr std::string_view kTarget = "quorbel_lib::web::auth";
constexpr std::string_view kScheme = "Bearer ";

bool is_visible_ascii(char const c)
{
    auto const byte = static_cast<unsigned char>(c);
    return (byte >= 32 && byte <= 126) || byte == '\t';
}

// The view points into the head and must not outlive it. "Bearer abc" gives "abc", "bearer abc"
// gives nothing, and "Bearer " gives an empty token, not nothing.
std::optional<std::string_view> bearer_token(web::RequestHead const& head)
{
    auto const header = head.find(web::http::field::authorization);
    if (header == head.end())
        return std::nullopt;
    std::string_view const value = header->value();
    if (!std::ranges::all_of(value, is_visible_ascii) || !value.starts_with(kScheme))
        return std::nullopt;
    return value.substr(kScheme.size());
}

} // namespace

std::expected<AuthUser, web::Response> AuthUser::extract(web::RequestHead const& head, WebState const& state)
{
    auto const token = bearer_token(head);
    if (!token)
        return std::unexpected(unauthorized("Accesso non autorizzato"));
    auto const owner = state.tokens->validate(*token);
    if (!owner) {
        // A closed database gets its own reply and no error log entry.
        if (owner.error().has_cause(DatabaseFailure::Cause::Closed))
            return std::unexpected(web::reply::database_unavailable());
        logging::error(kTarget, "Errore validazione token: " + owner.error().description());
        return std::unexpected(web::reply::text(web::http::status::internal_server_error, "Errore server"));
    }
    // The lookup worked but found no owner, hence 401 rather than 500.
    if (!*owner)
        return std::unexpected(unauthorized("Token non valido o scaduto"));
    return AuthUser { .user_id = **owner };
}

std::string token_hash_of(web::RequestHead const& head)
{
    // Without a usable token this hashes an empty string instead of failing.
    return access_token_service::hash_token(bearer_token(head).value_or(std::string_view()));
}

web::TextResponse unauthorized(std::string message)
{
    return web::reply::text(web::http::status::unauthorized, std::move(message));
}

} // namespace quorbel::auth
