/*
 * Answers the warehouse routes from inventory_movement_service: the situation as a window or a
 * whole list, and the movements of one GTIN.
 */
#include "handlers/warehouse_handlers.hpp"

#include "handlers/service_reply.hpp"
#include "services/inventory_movement_service.hpp"

namespace quorbel::handlers {

web::Response get_warehouse_situation(WebState const& state, auth::AuthUser const&,
                                      web::Query<WarehouseSituationQuery> query)
{
    // The whole read uses the query too, so its lambda copies both pool and query: the handler's
    // parameters are gone when it runs. The window read finishes before the return and can refer
    // to them.
    return windowed_json_reply(
        query.value,
        [pool = state.pool, query = query.value] {
            return inventory_movement_service::get_warehouse_situation(*pool, query);
        },
        [&](WarehouseSituationQuery const& filters, ListWindow const& window) {
            return inventory_movement_service::list_warehouse_window(*state.pool, filters, window);
        });
}

web::Response get_warehouse_detail(WebState const& state, auth::AuthUser const&, web::Query<WarehouseDetailQuery> query)
{
    return json_reply(inventory_movement_service::get_movements_by_gtin(*state.pool, query.value.gtin));
}

void register_warehouse_routes(web::Router& router)
{
    router.get("/api/warehouse", get_warehouse_situation);
    router.get("/api/warehouse/detail", get_warehouse_detail);
}

} // namespace quorbel::handlers
