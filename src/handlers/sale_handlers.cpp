/*
 * Serves sales along with the lookups for saleable foods, saleable lots and sale channels.
 * Creating, updating and deleting hand the user's id to sale_service and answer with text. The
 * reads leave the user unnamed and answer with JSON. Sales and saleable lots go through
 * windowed_json_reply, the other reads through json_reply.
 */
#include "handlers/sale_handlers.hpp"

#include "handlers/service_reply.hpp"
#include "services/sale_service.hpp"

namespace quorbel::handlers {

web::Response create_sale(WebState const& state, auth::AuthUser const& user, web::JsonBody<NewSaleDto> body)
{
    return text_reply(sale_service::create_sale(*state.pool, body.value, user.user_id));
}

// Path and body both count: /api/sales/15 picks sale 15, and NewSaleDto, the same type create_sale
// takes, gives its contents.
web::Response update_sale(WebState const& state, auth::AuthUser const& user, web::Path<std::int64_t> id,
                          web::JsonBody<NewSaleDto> body)
{
    return text_reply(sale_service::update_sale(*state.pool, id.value, body.value, user.user_id));
}

web::Response delete_sale(WebState const& state, auth::AuthUser const& user, web::Path<std::int64_t> id)
{
    return text_reply(sale_service::delete_sale(*state.pool, id.value, user.user_id));
}

web::Response get_sales(WebState const& state, auth::AuthUser const&, web::Query<SaleListQuery> query)
{
    // The filters reach only the second loader; the first works from its own copy of the pool
    // handle.
    return windowed_json_reply(
        query.value, [pool = state.pool] { return sale_service::get_sales_by_window(*pool); },
        [&](SaleListQuery const& filters, ListWindow const& window) {
            return sale_service::get_sale_window(*state.pool, filters, window);
        });
}

web::Response get_sale_by_id(WebState const& state, auth::AuthUser const&, web::Path<std::int64_t> id)
{
    return json_reply(sale_service::get_sale_by_id(*state.pool, id.value));
}

web::Response get_saleable_foods(WebState const& state, auth::AuthUser const&)
{
    return json_reply(sale_service::get_saleable_foods(*state.pool));
}

web::Response get_saleable_lots(WebState const& state, auth::AuthUser const&, web::Query<SaleableLotsQuery> query)
{
    // Both loaders need the food id. The first copies it out of the query together with the pool
    // handle, so it stays usable by itself; the second reads it from the query handed to it and
    // takes nothing else from there but food_id.
    return windowed_json_reply(
        query.value,
        [pool = state.pool, food_id = query.value.food_id] { return sale_service::get_saleable_lots(*pool, food_id); },
        [&](SaleableLotsQuery const& lots, ListWindow const& window) {
            return sale_service::find_saleable_lots(*state.pool, lots.food_id, window);
        });
}

web::Response get_sale_channels(WebState const& state, auth::AuthUser const&)
{
    return json_reply(sale_service::get_sale_channels(*state.pool));
}

void register_sale_routes(web::Router& router)
{
    router.post("/api/sales", create_sale);
    router.get("/api/sales", get_sales);
    router.get("/api/sales/{id}", get_sale_by_id);
    router.put("/api/sales/{id}", update_sale);
    router.del("/api/sales/{id}", delete_sale);
    // The three lookups have paths of their own, so their names cannot be mistaken for an id under
    // /api/sales/{id}.
    router.get("/api/saleable-foods", get_saleable_foods);
    router.get("/api/saleable-lots", get_saleable_lots);
    router.get("/api/sale-channels", get_sale_channels);
}

} // namespace quorbel::handlers
