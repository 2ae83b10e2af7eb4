#pragma once

#include "records/maintenance_log_records.hpp"
#include "web/router.hpp"

#include <cstdint>

namespace quorbel::handlers {

web::Response get_maintenance_logs(WebState const& state, auth::AuthUser const& user,
                                   web::Query<MaintenanceLogQuery> query);
web::Response create_maintenance_log(WebState const& state, auth::AuthUser const& user,
                                     web::JsonBody<CreateMaintenanceLog> body);
// The row changed is the one the body's `id` names; the path's id is not read.
web::Response update_maintenance_log(WebState const& state, auth::AuthUser const& user,
                                     web::JsonBody<UpdateMaintenanceLog> body);
web::Response delete_maintenance_log(WebState const& state, auth::AuthUser const& user, web::Path<std::int64_t> id);

void register_maintenance_log_routes(web::Router& router);

} // namespace quorbel::handlers
