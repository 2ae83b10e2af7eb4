/*
 * Declares two dashboard reads that take no parameters from the request, and the function that
 * binds them to their routes.
 */
#pragma once

#include "web/router.hpp"

namespace quorbel::handlers {

web::Response get_dashboard_kpis(WebState const& state, auth::AuthUser const& user);
web::Response get_dashboard_alerts(WebState const& state, auth::AuthUser const& user);

void register_dashboard_routes(web::Router& router);

} // namespace quorbel::handlers
