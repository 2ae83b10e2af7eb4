/*
 * Serves the food list and two kinds of change. The list and the general update go to
 * food_service, the purchase price to gastronomy_service, so a change to price handling belongs
 * there. No handler passes on the user's id.
 */
#include "handlers/food_handlers.hpp"

#include "handlers/service_reply.hpp"
#include "services/food_service.hpp"
#include "services/gastronomy_service.hpp"

namespace quorbel::handlers {

web::Response get_foods(WebState const& state, auth::AuthUser const&, web::Query<FoodListQuery> query)
{
    // Gives both ways of reading the list; the filters are used only by the window callback.
    return windowed_json_reply(
        query.value, [pool = state.pool] { return food_service::get_foods(*pool); },
        [&](FoodListQuery const& filters, ListWindow const& window) {
            return food_service::list_food_window(*state.pool, filters, window);
        });
}

web::Response update_outer_food(WebState const& state, auth::AuthUser const&, web::JsonBody<FoodDto> body)
{
    return text_reply(food_service::update_outer_food(*state.pool, body.value), "Dati salvati correttamente");
}

web::Response update_food_purchase_price(WebState const& state, auth::AuthUser const&, web::Path<std::int64_t> id,
                                         web::JsonBody<UpdateFoodPurchasePriceBody> body)
{
    // The food comes from the path and the body brings only the price, so no other field can
    // change by this route.
    return text_reply(gastronomy_service::update_food_purchase_price(*state.pool, id.value, body.value.purchase_price),
                      "Prezzo aggiornato");
}

void register_food_routes(web::Router& router)
{
    router.get("/api/foods", get_foods);
    router.put("/api/foods", update_outer_food);
    router.put("/api/foods/{id}/purchase-price", update_food_purchase_price);
}

} // namespace quorbel::handlers
