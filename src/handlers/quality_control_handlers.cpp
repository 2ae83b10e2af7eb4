/*
 * Serves the quality controls of own foods through five routes on /api/own-foods/qcs. Create,
 * update and delete send the user's id to quality_control_service and answer with text; the list
 * and the single record answer with JSON and send no user. Create and update share both path and
 * body type, so only the HTTP method separates them.
 */
#include "handlers/quality_control_handlers.hpp"

#include "handlers/service_reply.hpp"
#include "services/quality_control_service.hpp"

namespace quorbel::handlers {

web::Response create_qc(WebState const& state, auth::AuthUser const& user, web::JsonBody<InternalQcDto> body)
{
    return text_reply(quality_control_service::create_qc(*state.pool, body.value, user.user_id));
}

// No separate id comes with the request, so whatever identifies the record has to be in the body.
web::Response update_qc(WebState const& state, auth::AuthUser const& user, web::JsonBody<InternalQcDto> body)
{
    return text_reply(quality_control_service::update_qc(*state.pool, body.value, user.user_id));
}

web::Response delete_qc(WebState const& state, auth::AuthUser const& user, web::Path<std::int64_t> id)
{
    return text_reply(quality_control_service::delete_qc(*state.pool, id.value, user.user_id));
}

web::Response get_qcs(WebState const& state, auth::AuthUser const&, web::Query<QualityControlListQuery> query)
{
    // The first loader owns a pool handle of its own; the second borrows state and is the one that
    // sees the filters.
    return windowed_json_reply(
        query.value, [pool = state.pool] { return quality_control_service::get_qcs(*pool); },
        [&](QualityControlListQuery const& filters, ListWindow const& window) {
            return quality_control_service::get_qc_window(*state.pool, filters, window);
        });
}

web::Response get_qc_by_id(WebState const& state, auth::AuthUser const&, web::Path<std::int64_t> id)
{
    return json_reply(quality_control_service::get_qc_by_id(*state.pool, id.value));
}

void register_quality_control_routes(web::Router& router)
{
    router.post("/api/own-foods/qcs", create_qc);
    router.put("/api/own-foods/qcs", update_qc);
    router.get("/api/own-foods/qcs", get_qcs);
    router.get("/api/own-foods/qcs/{id}", get_qc_by_id);
    router.del("/api/own-foods/qcs/{id}", delete_qc);
}

} // namespace quorbel::handlers
