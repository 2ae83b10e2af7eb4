/*
 * Answers a GET route with the allergen list, passed from the service to a JSON reply.
 */
#include "handlers/allergen_handlers.hpp"

#include "handlers/service_reply.hpp"
#include "services/allergen_service.hpp"

namespace quorbel::handlers {

// The user is left unnamed because the reply does not depend on it.
web::Response get_allergens(WebState const& state, auth::AuthUser const&)
{
    return json_reply(allergen_service::get_allergens(*state.pool));
}

void register_allergen_routes(web::Router& router) { router.get("/api/allergens", get_allergens); }

} // namespace quorbel::handlers
