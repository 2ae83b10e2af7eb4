/*
 * Answers the two label routes under /api/own-foods by passing the pool and one id to
 * label_service and its result to json_reply.
 */
#include "handlers/label_handlers.hpp"

#include "handlers/service_reply.hpp"
#include "services/label_service.hpp"

namespace quorbel::handlers {

web::Response get_label_templates(WebState const& state, auth::AuthUser const& user)
{
    return json_reply(label_service::get_label_templates(*state.pool, user.user_id));
}

// The user is left unnamed because the lookup goes by lot id alone.
web::Response get_label_data(WebState const& state, auth::AuthUser const&, web::Path<std::int64_t> lot_id)
{
    return json_reply(label_service::get_label_data(*state.pool, lot_id.value));
}

void register_label_routes(web::Router& router)
{
    router.get("/api/own-foods/label-templates", get_label_templates);
    router.get("/api/own-foods/labels/{lot_id}", get_label_data);
}

} // namespace quorbel::handlers
