#pragma once

#include "records/maintenance_plan_records.hpp"
#include "web/router.hpp"

#include <cstdint>

namespace quorbel::handlers {

web::Response get_maintenance_plans(WebState const& state, auth::AuthUser const& user);
web::Response create_maintenance_plan(WebState const& state, auth::AuthUser const& user,
                                      web::JsonBody<CreateMaintenancePlan> body);
// The row changed is the one the body's `id` names; the path's id is not read.
web::Response update_maintenance_plan(WebState const& state, auth::AuthUser const& user,
                                      web::JsonBody<UpdateMaintenancePlan> body);
web::Response delete_maintenance_plan(WebState const& state, auth::AuthUser const& user, web::Path<std::int64_t> id);

void register_maintenance_plan_routes(web::Router& router);

} // namespace quorbel::handlers
