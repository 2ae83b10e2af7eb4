#pragma once

#include "records/food_records.hpp"
#include "web/router.hpp"

namespace quorbel::handlers {

// GET /api/foods: every food with its allergens; with `limit`, one window
// of them (see `FoodListQuery`).
web::Response get_foods(WebState const& state, auth::AuthUser const& user, web::Query<FoodListQuery> query);
// PUT /api/foods: the food named by the body's id.
web::Response update_outer_food(WebState const& state, auth::AuthUser const& user, web::JsonBody<FoodDto> body);
// PUT /api/foods/{id}/purchase-price: no price clears it.
web::Response update_food_purchase_price(WebState const& state, auth::AuthUser const& user, web::Path<std::int64_t> id,
                                         web::JsonBody<UpdateFoodPurchasePriceBody> body);

void register_food_routes(web::Router& router);

} // namespace quorbel::handlers
