/*
 * Answers the two dashboard GET routes: each handler ignores who the user is, asks
 * dashboard_service through the shared pool and gives the result to json_reply. Nothing is kept
 * here between requests.
 */
#include "handlers/dashboard_handlers.hpp"

#include "handlers/service_reply.hpp"
#include "services/dashboard_service.hpp"

namespace quorbel::handlers {

web::Response get_dashboard_kpis(WebState const& state, auth::AuthUser const&)
{
    return json_reply(dashboard_service::get_dashboard_kpis(*state.pool));
}

web::Response get_dashboard_alerts(WebState const& state, auth::AuthUser const&)
{
    return json_reply(dashboard_service::get_alerts(*state.pool));
}

void register_dashboard_routes(web::Router& router)
{
    router.get("/api/dashboard/kpis", get_dashboard_kpis);
    router.get("/api/dashboard/alerts", get_dashboard_alerts);
}

} // namespace quorbel::handlers
