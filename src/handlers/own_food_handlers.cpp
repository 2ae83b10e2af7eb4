/*
 * Serves recipes, production runs and the stock around them under /api/own-foods, plus the recipe
 * lookups under /api/gastronomy. A handler takes the pool from WebState, unwraps the path, query
 * or body value, calls own_food_service and passes the result to json_reply, text_reply or
 * windowed_json_reply. The user's id goes along when recipes are created or updated and when
 * productions are executed or deleted. Executing a production also needs the owner company, which
 * is read first and can end the request early.
 */
#include "handlers/own_food_handlers.hpp"

#include "handlers/owner_company.hpp"
#include "handlers/service_reply.hpp"
#include "services/own_food_service.hpp"

namespace quorbel::handlers {

web::Response get_recipe_process_lookups(WebState const& state, auth::AuthUser const&)
{
    return json_reply(own_food_service::get_recipe_process_lookups(*state.pool));
}

web::Response get_recipes(WebState const& state, auth::AuthUser const&)
{
    return json_reply(own_food_service::get_recipes(*state.pool));
}

web::Response create_recipe(WebState const& state, auth::AuthUser const& user, web::JsonBody<RecipeDto> body)
{
    return json_reply(own_food_service::create_recipe(*state.pool, body.value, user.user_id));
}

web::Response update_recipe(WebState const& state, auth::AuthUser const& user, web::JsonBody<RecipeDto> body)
{
    return json_reply(own_food_service::update_recipe(*state.pool, body.value, user.user_id));
}

web::Response get_production_qc_lots(WebState const& state, auth::AuthUser const&, web::Path<std::int64_t> food_id)
{
    return json_reply(own_food_service::get_production_qc_lots(*state.pool, food_id.value));
}

web::Response get_production_warehouse(WebState const& state, auth::AuthUser const&)
{
    return json_reply(own_food_service::get_production_warehouse(*state.pool));
}

web::Response get_available_ingredients(WebState const& state, auth::AuthUser const&, web::Query<IngredientQuery> query)
{
    // The unfiltered loader has its own pool handle and does not depend on this call's locals; the
    // window loader captures by reference and may be used only while state is alive.
    return windowed_json_reply(
        query.value, [pool = state.pool] { return own_food_service::get_available_ingredients(*pool); },
        [&](IngredientQuery const& filters, ListWindow const& window) {
            return own_food_service::list_ingredient_window(*state.pool, filters, window);
        });
}

web::Response calculate_production_requirements(WebState const& state, auth::AuthUser const&,
                                                web::Query<RequirementsQuery> query)
{
    // Only the two query values go in: recipe 4 with quantity 10 becomes
    // calculate_production_requirements(pool, 4, 10).
    return json_reply(
        own_food_service::calculate_production_requirements(*state.pool, query.value.recipe_id, query.value.quantity));
}

web::Response execute_production(WebState const& state, auth::AuthUser const& user,
                                 web::JsonBody<ProductionRequestDto> body)
{
    // Runs ahead of the production so that execute_production is not called without a company to
    // produce for.
    auto company_id = owner_company_id(state);
    // The error is already a complete web::Response, so it is moved out and returned as it is.
    // *company_id may be read only past this check.
    if (!company_id)
        return std::move(company_id).error();
    return json_reply(own_food_service::execute_production(*state.pool, body.value, user.user_id, *company_id));
}

// Takes no author, unlike delete_production: the AuthUser is unnamed and the service gets just the
// recipe's id.
web::Response delete_recipe(WebState const& state, auth::AuthUser const&, web::Path<std::int64_t> id)
{
    return text_reply(own_food_service::delete_recipe(*state.pool, id.value));
}

web::Response get_production_history(WebState const& state, auth::AuthUser const&,
                                     web::Query<ProductionHistoryQuery> query)
{
    // Both loaders come from own_food_service, but the history filters reach only the second one.
    return windowed_json_reply(
        query.value, [pool = state.pool] { return own_food_service::list_production_batches_by_window(*pool); },
        [&](ProductionHistoryQuery const& filters, ListWindow const& window) {
            return own_food_service::list_production_batch_window(*state.pool, filters, window);
        });
}

web::Response get_production_detail(WebState const& state, auth::AuthUser const&, web::Path<std::int64_t> id)
{
    return json_reply(own_food_service::get_production_batch_detail(*state.pool, id.value));
}

web::Response delete_production(WebState const& state, auth::AuthUser const& user, web::Path<std::int64_t> id)
{
    return text_reply(own_food_service::delete_production_batch(*state.pool, id.value, user.user_id));
}

// Expects a lot id although the path sits under productions: lot 12 is asked for as
// /api/own-foods/productions/12/movements.
web::Response get_production_lot_movements(WebState const& state, auth::AuthUser const&, web::Path<std::int64_t> lot_id)
{
    return json_reply(own_food_service::get_production_lot_movements(*state.pool, lot_id.value));
}

// Needs a food id, where get_production_warehouse takes nothing from the request.
web::Response get_production_warehouse_lots(WebState const& state, auth::AuthUser const&,
                                            web::Path<std::int64_t> food_id)
{
    return json_reply(own_food_service::get_production_warehouse_lots(*state.pool, food_id.value));
}

void register_own_food_routes(web::Router& router)
{
    router.get("/api/gastronomy/lookups", get_recipe_process_lookups);
    router.get("/api/own-foods/recipes", get_recipes);
    router.post("/api/own-foods/recipes", create_recipe);
    // This path has no {id}, as update_recipe takes only the body.
    router.put("/api/own-foods/recipes", update_recipe);
    router.get("/api/own-foods/available-ingredients", get_available_ingredients);
    router.get("/api/own-foods/production-qc/{food_id}/lots", get_production_qc_lots);
    router.get("/api/own-foods/production-warehouse", get_production_warehouse);
    router.get("/api/own-foods/production/requirements", calculate_production_requirements);
    router.post("/api/own-foods/productions", execute_production);
    router.del("/api/own-foods/recipes/{id}", delete_recipe);
    // The same path with POST runs a production, so the method alone tells reading the history
    // from executing.
    router.get("/api/own-foods/productions", get_production_history);
    router.get("/api/own-foods/productions/{id}/detail", get_production_detail);
    router.del("/api/own-foods/productions/{id}", delete_production);
    // Differs from the detail route in its last segment and in what the number means: a batch id
    // there, a lot id here.
    router.get("/api/own-foods/productions/{lot_id}/movements", get_production_lot_movements);
    router.get("/api/own-foods/production-warehouse/{food_id}/lots", get_production_warehouse_lots);
}

} // namespace quorbel::handlers
