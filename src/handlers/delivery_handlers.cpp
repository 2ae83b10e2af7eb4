/*
 * Serves deliveries and rejected lots from receiving_delivery_service. The two lists give
 * windowed_json_reply one callback for the full list and one for a window of it; the two writes
 * pass on the body with the token's user id and supply a fixed text for the reply.
 */
#include "handlers/delivery_handlers.hpp"

#include "handlers/service_reply.hpp"
#include "services/receiving_delivery_service.hpp"

namespace quorbel::handlers {

web::Response receive_delivery(WebState const& state, auth::AuthUser const& user, web::JsonBody<DeliveryDto> body)
{
    return text_reply(receiving_delivery_service::receive_delivery(*state.pool, body.value, user.user_id),
                      "Consegna registrata");
}

web::Response get_deliveries(WebState const& state, auth::AuthUser const&, web::Query<DeliveryListQuery> query)
{
    // The first callback holds its own copy of the pool handle and does not depend on `state`; the
    // second reads through `state`, which must still be alive when it runs.
    return windowed_json_reply(
        query.value, [pool = state.pool] { return receiving_delivery_service::list_deliveries_by_window(*pool); },
        [&](DeliveryListQuery const& filters, ListWindow const& window) {
            return receiving_delivery_service::list_delivery_window(*state.pool, filters, window);
        });
}

web::Response update_delivery(WebState const& state, auth::AuthUser const& user, web::JsonBody<DeliveryDto> body)
{
    // The route has no id in its path, so only the body can say which delivery changes.
    return text_reply(receiving_delivery_service::update_delivery(*state.pool, body.value, user.user_id),
                      "Consegna aggiornata");
}

web::Response get_rejected_lots(WebState const& state, auth::AuthUser const&, web::Query<RejectedLotQuery> query)
{
    // Filters reach only the window callback; the full read takes nothing but the pool.
    return windowed_json_reply(
        query.value, [pool = state.pool] { return receiving_delivery_service::list_rejected_lots(*pool); },
        [&](RejectedLotQuery const& filters, ListWindow const& window) {
            return receiving_delivery_service::list_rejected_lot_window(*state.pool, filters, window);
        });
}

void register_delivery_routes(web::Router& router)
{
    router.post("/api/deliveries", receive_delivery);
    router.get("/api/deliveries", get_deliveries);
    router.put("/api/deliveries", update_delivery);
    router.get("/api/rejected-lots", get_rejected_lots);
}

} // namespace quorbel::handlers
