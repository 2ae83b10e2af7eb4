#pragma once

#include "records/own_food_records.hpp"
#include "web/router.hpp"

namespace quorbel::handlers {

web::Response get_recipe_process_lookups(WebState const& state, auth::AuthUser const& user);
web::Response get_recipes(WebState const& state, auth::AuthUser const& user);
web::Response create_recipe(WebState const& state, auth::AuthUser const& user, web::JsonBody<RecipeDto> body);
// The recipe changed is the one the body's `id` names.
web::Response update_recipe(WebState const& state, auth::AuthUser const& user, web::JsonBody<RecipeDto> body);

web::Response get_available_ingredients(WebState const& state, auth::AuthUser const& user,
                                        web::Query<IngredientQuery> query);
web::Response get_production_qc_lots(WebState const& state, auth::AuthUser const& user,
                                     web::Path<std::int64_t> food_id);
web::Response get_production_warehouse(WebState const& state, auth::AuthUser const& user);
web::Response calculate_production_requirements(WebState const& state, auth::AuthUser const& user,
                                                web::Query<RequirementsQuery> query);
// Runs in the name of the token's owner for the owner company recorded in the
// database, read on every request.
web::Response execute_production(WebState const& state, auth::AuthUser const& user,
                                 web::JsonBody<ProductionRequestDto> body);

web::Response delete_recipe(WebState const& state, auth::AuthUser const& user, web::Path<std::int64_t> id);
web::Response get_production_history(WebState const& state, auth::AuthUser const& user,
                                     web::Query<ProductionHistoryQuery> query);
web::Response get_production_detail(WebState const& state, auth::AuthUser const& user, web::Path<std::int64_t> id);
// The token's owner is the author of the deletion's audit row.
web::Response delete_production(WebState const& state, auth::AuthUser const& user, web::Path<std::int64_t> id);
web::Response get_production_lot_movements(WebState const& state, auth::AuthUser const& user,
                                           web::Path<std::int64_t> lot_id);
web::Response get_production_warehouse_lots(WebState const& state, auth::AuthUser const& user,
                                            web::Path<std::int64_t> food_id);

void register_own_food_routes(web::Router& router);

} // namespace quorbel::handlers
