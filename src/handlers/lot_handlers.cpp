/*
 * Serves the storage placements of lots: a filtered list, a save and the list for one storage
 * unit. Requests arrive through register_lot_routes, and each handler passes the pool to
 * lot_service and shapes the result into a response. No user id reaches the service from here.
 */
#include "handlers/lot_handlers.hpp"

#include "handlers/service_reply.hpp"
#include "services/lot_service.hpp"

namespace quorbel::handlers {

web::Response get_lot_storage(WebState const& state, auth::AuthUser const&, web::Query<LotStorageQuery> query)
{
    // The first callable holds its own copy of the pool handle; the second only refers to the
    // caller's state, so it must not outlive it.
    return windowed_json_reply(
        query.value, [pool = state.pool] { return lot_service::list_lots_to_allocate_by_window(*pool); },
        [&](LotStorageQuery const& filters, ListWindow const& window) {
            return lot_service::list_lot_storage_window(*state.pool, filters, window);
        });
}

// LAN clients get a confirmation, not the id of the last placement.
web::Response set_lot_storage(WebState const& state, auth::AuthUser const&, web::JsonBody<std::vector<LotStorage>> body)
{
    auto allocated = lot_service::allocate_lot(*state.pool, body.value);
    if (!allocated)
        return internal_error(std::move(allocated).error());
    // The failure has already returned, so an empty success is enough to carry the text.
    return text_reply(Result<void>(), "Lotto allocato correttamente.");
}

web::Response get_lot_storage_by_storage_id(WebState const& state, auth::AuthUser const&,
                                            web::Path<std::int64_t> storage_unit_id)
{
    return json_reply(lot_service::get_lot_storage_by_storage_id(*state.pool, storage_unit_id.value));
}

void register_lot_routes(web::Router& router)
{
    router.get("/api/lot-storage", get_lot_storage);
    router.post("/api/lot-storage", set_lot_storage);
    router.get("/api/lot-storage/by-storage/{id}", get_lot_storage_by_storage_id);
}

} // namespace quorbel::handlers
