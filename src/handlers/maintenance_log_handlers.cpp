/*
 * Lists, creates, updates and deletes maintenance logs over HTTP. register_maintenance_log_routes
 * binds the handlers; each one calls maintenance_log_service on the pool from WebState and turns
 * the result into a JSON or text reply. The three handlers that write pass the user's id along,
 * while the list does without it.
 */
#include "handlers/maintenance_log_handlers.hpp"

#include "handlers/service_reply.hpp"
#include "services/maintenance_log_service.hpp"

namespace quorbel::handlers {

web::Response get_maintenance_logs(WebState const& state, auth::AuthUser const&, web::Query<MaintenanceLogQuery> query)
{
    // Two loaders go in: the first takes no filters and keeps its own pool handle, the second gets
    // the filters and the window and borrows state.
    return windowed_json_reply(
        query.value, [pool = state.pool] { return maintenance_log_service::get_maintenance_logs(*pool); },
        [&](MaintenanceLogQuery const& filters, ListWindow const& window) {
            return maintenance_log_service::get_maintenance_log_window(*state.pool, filters, window);
        });
}

web::Response create_maintenance_log(WebState const& state, auth::AuthUser const& user,
                                     web::JsonBody<CreateMaintenanceLog> body)
{
    // The body is a by-value parameter, so its record can be moved out; body.value must not be
    // read after this call.
    return json_reply(
        maintenance_log_service::create_maintenance_log(*state.pool, std::move(body.value), user.user_id));
}

web::Response update_maintenance_log(WebState const& state, auth::AuthUser const& user,
                                     web::JsonBody<UpdateMaintenanceLog> body)
{
    return json_reply(
        maintenance_log_service::update_maintenance_log(*state.pool, std::move(body.value), user.user_id));
}

web::Response delete_maintenance_log(WebState const& state, auth::AuthUser const& user, web::Path<std::int64_t> id)
{
    return text_reply(maintenance_log_service::delete_maintenance_log(*state.pool, id.value, user.user_id),
                      "Voce eliminata");
}

void register_maintenance_log_routes(web::Router& router)
{
    router.get("/api/maintenance-logs", get_maintenance_logs);
    router.post("/api/maintenance-logs", create_maintenance_log);
    router.put("/api/maintenance-logs/{id}", update_maintenance_log);
    router.del("/api/maintenance-logs/{id}", delete_maintenance_log);
}

} // namespace quorbel::handlers
