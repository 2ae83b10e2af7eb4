/*
 * Exchanges an access token for its owner's id, name and role: the token service yields the id,
 * which the user service then looks up.
 */
#include "handlers/auth_handlers.hpp"

#include "ground/text.hpp"
#include "handlers/service_reply.hpp"
#include "services/access_token_service.hpp"
#include "services/user_service.hpp"

namespace quorbel::handlers {

web::Response authenticate_token(WebState const& state, web::JsonBody<AuthRequest> request)
{
    auto owner_id = access_token_service::validate_token(*state.pool, request.value.token);
    if (!owner_id)
        return internal_error(std::move(owner_id.error()));
    // The check itself succeeded here; an empty inner optional means the token has no owner.
    if (!*owner_id)
        return auth::unauthorized("Token non valido");
    auto owner = user_service::get_user_by_id(*state.pool, **owner_id);
    if (!owner)
        return internal_error(std::move(owner.error()));
    // Trimming drops the joining space when one name is empty: "" and "Rossi" give "Rossi".
    return json_value_reply(AuthResponse {
        .user_id = **owner_id,
        .user_name = std::string(text::trim(owner->first_name + " " + owner->last_name)),
        .role = std::move(owner->role),
    });
}

void register_auth_routes(web::Router& router)
{
    router.add_public(web::http::verb::post, "/api/auth", authenticate_token);
}

} // namespace quorbel::handlers
