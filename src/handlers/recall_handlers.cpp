/*
 * Connects the recall and traceability routes to recall_service. Creating or deleting a recall,
 * applying a consequence to a lot and reopening a lot send the user's id and answer with text. The
 * previews, the lists and the customers of a recall go without the user and answer with JSON. Both
 * previews take their lot id from a JSON body, so they are registered as POST.
 */
#include "handlers/recall_handlers.hpp"

#include "handlers/service_reply.hpp"
#include "services/recall_service.hpp"

namespace quorbel::handlers {

web::Response create_recall(WebState const& state, auth::AuthUser const& user, web::JsonBody<NewRecallDto> body)
{
    return text_reply(recall_service::create_recall_from_qc(*state.pool, body.value, user.user_id));
}

web::Response apply_lot_consequence(WebState const& state, auth::AuthUser const& user,
                                    web::JsonBody<ApplyConsequenceDto> body)
{
    return text_reply(recall_service::apply_lot_consequence(*state.pool, body.value, user.user_id));
}

web::Response preview_recall(WebState const& state, auth::AuthUser const&, web::JsonBody<RecallPreviewParams> body)
{
    // Only the lot id leaves the body: a request for lot 8 becomes preview_recall(pool, 8).
    return json_reply(recall_service::preview_recall(*state.pool, body.value.lot_id));
}

web::Response get_recalls(WebState const& state, auth::AuthUser const&, web::Query<RecallQuery> query)
{
    // The first loader lists recalls from the pool alone and keeps its own handle to it; the
    // second applies filters and window and must not outlive state.
    return windowed_json_reply(
        query.value, [pool = state.pool] { return recall_service::list_recalls(*pool); },
        [&](RecallQuery const& filters, ListWindow const& window) {
            return recall_service::list_recall_window(*state.pool, filters, window);
        });
}

web::Response get_recall_customers(WebState const& state, auth::AuthUser const&, web::Path<std::int64_t> id)
{
    return json_reply(recall_service::get_recall_customers(*state.pool, id.value));
}

web::Response delete_recall(WebState const& state, auth::AuthUser const& user, web::Path<std::int64_t> id)
{
    return text_reply(recall_service::delete_recall(*state.pool, id.value, user.user_id));
}

web::Response get_lot_descendants_preview(WebState const& state, auth::AuthUser const&,
                                          web::JsonBody<TraceLotParams> body)
{
    return json_reply(recall_service::get_lot_descendants_preview(*state.pool, body.value.lot_id));
}

web::Response get_blocked_lots(WebState const& state, auth::AuthUser const&)
{
    return json_reply(recall_service::get_blocked_lots(*state.pool));
}

// The body is taken apart here: lot id and reason go in as separate arguments, followed by the
// user's id.
web::Response reopen_lot(WebState const& state, auth::AuthUser const& user, web::JsonBody<RecallReopenParams> body)
{
    return text_reply(recall_service::reopen_lot(*state.pool, body.value.lot_id, body.value.reason, user.user_id));
}

void register_recall_routes(web::Router& router)
{
    router.post("/api/recalls", create_recall);
    // Two paths sit under /api/traceability, yet both handlers end in recall_service like the
    // rest.
    router.post("/api/traceability/apply-consequence", apply_lot_consequence);
    router.post("/api/recalls/preview", preview_recall);
    router.get("/api/recalls", get_recalls);
    // GET has no bare /api/recalls/{id}, so blocked-lots cannot be taken for an id; adding such a
    // route would make the two patterns overlap.
    router.get("/api/recalls/blocked-lots", get_blocked_lots);
    router.get("/api/recalls/{id}/customers", get_recall_customers);
    router.del("/api/recalls/{id}", delete_recall);
    router.post("/api/traceability/descendants-preview", get_lot_descendants_preview);
    router.post("/api/recalls/reopen", reopen_lot);
}

} // namespace quorbel::handlers
