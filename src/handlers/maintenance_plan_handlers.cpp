/*
 * Serves maintenance plans through four routes backed by maintenance_plan_service. Creating and
 * updating move the decoded body into the service and answer with JSON, and deleting answers with
 * a fixed text. Unlike the maintenance logs, the list takes no query and comes from a single
 * service call.
 */
#include "handlers/maintenance_plan_handlers.hpp"

#include "handlers/service_reply.hpp"
#include "services/maintenance_plan_service.hpp"

namespace quorbel::handlers {

web::Response get_maintenance_plans(WebState const& state, auth::AuthUser const&)
{
    return json_reply(maintenance_plan_service::get_maintenance_plans(*state.pool));
}

web::Response create_maintenance_plan(WebState const& state, auth::AuthUser const& user,
                                      web::JsonBody<CreateMaintenancePlan> body)
{
    return json_reply(
        maintenance_plan_service::create_maintenance_plan(*state.pool, std::move(body.value), user.user_id));
}

web::Response update_maintenance_plan(WebState const& state, auth::AuthUser const& user,
                                      web::JsonBody<UpdateMaintenancePlan> body)
{
    // body.value is spent by this call; user.user_id belongs to another object, so the order in
    // which the arguments are evaluated does not matter.
    return json_reply(
        maintenance_plan_service::update_maintenance_plan(*state.pool, std::move(body.value), user.user_id));
}

web::Response delete_maintenance_plan(WebState const& state, auth::AuthUser const& user, web::Path<std::int64_t> id)
{
    // The text is handed over together with the service's result, so text_reply has both when it
    // builds the response.
    return text_reply(maintenance_plan_service::delete_maintenance_plan(*state.pool, id.value, user.user_id),
                      "Piano eliminato");
}

void register_maintenance_plan_routes(web::Router& router)
{
    router.get("/api/maintenance-plans", get_maintenance_plans);
    router.post("/api/maintenance-plans", create_maintenance_plan);
    router.put("/api/maintenance-plans/{id}", update_maintenance_plan);
    router.del("/api/maintenance-plans/{id}", delete_maintenance_plan);
}

} // namespace quorbel::handlers
