/*
 * Serves the allergen list as JSON; the unnamed AuthUser parameter is declared so that the Bearer
 * check runs before the handler.
 */
#include "web/handlers/allergen_handlers.hpp"

#include "services/allergen_service.hpp"
#include "web/handlers/service_reply.hpp"

namespace quorbel::handlers {

web::Response get_allergens(WebState const& state, auth::AuthUser const&)
{
    return json_reply(allergen_service::get_allergens(*state.pool));
}

void register_allergen_routes(web::Router& router) { router.get("/api/allergens", get_allergens); }

} // namespace quorbel::handlers
