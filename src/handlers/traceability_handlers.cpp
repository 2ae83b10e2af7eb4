/*
 * Answers the REST routes that trace lots: lists of suppliers and lots to pick from, and the
 * traces forward and backward from one lot. Each handler reads through traceability_service on the
 * state's pool and answers JSON; the authenticated user is required as an argument but not passed
 * on.
 */
#include "handlers/traceability_handlers.hpp"

#include "handlers/service_reply.hpp"
#include "services/traceability_service.hpp"

namespace quorbel::handlers {

web::Response get_traceable_suppliers(WebState const& state, auth::AuthUser const&)
{
    return json_reply(traceability_service::get_traceable_suppliers(*state.pool));
}

web::Response get_supplier_lots(WebState const& state, auth::AuthUser const&, web::Query<SupplierLotsQuery> query)
{
    auto const supplier_id = query.value.supplier_id;
    // The outcome has three cases: an error is refused with 400, a window reads that part of the
    // supplier's lots, and an empty optional reads them all. Unlike windowed_json_reply, the last
    // case is read at once and answered as one text.
    auto const asked = window_of(query.value);
    if (!asked)
        return window_refusal(asked.error());
    if (*asked)
        return json_reply(traceability_service::find_supplier_lots(*state.pool, supplier_id, **asked));
    return json_reply(traceability_service::get_supplier_lots(*state.pool, supplier_id));
}

web::Response get_internal_lots(WebState const& state, auth::AuthUser const&, web::Query<LotPickQuery> query)
{
    // The whole read runs after the return and so owns its pool. A window read uses nothing else
    // of the query.
    return windowed_json_reply(
        query.value, [pool = state.pool] { return traceability_service::get_internal_lots_by_window(*pool); },
        [&](LotPickQuery const&, ListWindow const& window) {
            return traceability_service::find_internal_lots(*state.pool, window);
        });
}

web::Response trace_forward(WebState const& state, auth::AuthUser const&, web::JsonBody<TraceLotParams> body)
{
    return json_reply(traceability_service::trace_forward(*state.pool, body.value.lot_id));
}

web::Response trace_backward(WebState const& state, auth::AuthUser const&, web::JsonBody<TraceLotParams> body)
{
    return json_reply(traceability_service::trace_backward(*state.pool, body.value.lot_id));
}

void register_traceability_routes(web::Router& router)
{
    router.get("/api/traceability/suppliers", get_traceable_suppliers);
    router.get("/api/traceability/supplier-lots", get_supplier_lots);
    router.get("/api/traceability/internal-lots", get_internal_lots);
    router.post("/api/traceability/forward", trace_forward);
    router.post("/api/traceability/backward", trace_backward);
}

} // namespace quorbel::handlers
