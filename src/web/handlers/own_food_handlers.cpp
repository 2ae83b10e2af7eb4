/*
 * Connects the recipe routes to own_food_service, with one thin handler for each route. Each
 * handler requires an authenticated user, and the service's result goes through json_reply, so a
 * failed call is answered by internal_error.
 */
#include "web/handlers/own_food_handlers.hpp"

#include "services/own_food_service.hpp"
#include "web/handlers/service_reply.hpp"

namespace quorbel::handlers {

web::Response get_recipe_process_lookups(WebState const& state, auth::AuthUser const&)
{
    return json_reply(own_food_service::get_recipe_process_lookups(*state.pool));
}

web::Response get_recipes(WebState const& state, auth::AuthUser const&)
{
    return json_reply(own_food_service::get_recipes(*state.pool));
}

// The acting user's id comes from the Bearer check, not from the body, so a client cannot name
// someone else in the recipe it sends.
web::Response create_recipe(WebState const& state, auth::AuthUser const& user, web::JsonBody<RecipeDto> body)
{
    return json_reply(own_food_service::create_recipe(*state.pool, body.value, user.user_id));
}

web::Response update_recipe(WebState const& state, auth::AuthUser const& user, web::JsonBody<RecipeDto> body)
{
    return json_reply(own_food_service::update_recipe(*state.pool, body.value, user.user_id));
}

void register_own_food_routes(web::Router& router)
{
    router.get("/api/gastronomy/lookups", get_recipe_process_lookups);
    router.get("/api/own-foods/recipes", get_recipes);
    router.post("/api/own-foods/recipes", create_recipe);
    router.put("/api/own-foods/recipes", update_recipe);
}

} // namespace quorbel::handlers
