#pragma once

#include "records/sanitization_records.hpp"
#include "web/router.hpp"

#include <cstdint>

namespace quorbel::handlers {

web::Response get_sanitization_plans(WebState const& state, auth::AuthUser const& user);
// Serves POST and PUT alike: a body `id` of 0 creates a plan, any other
// updates that plan; the path's id is not read.
web::Response save_sanitization_plan(WebState const& state, auth::AuthUser const& user,
                                     web::JsonBody<SanitizationPlanDto> body);
web::Response delete_sanitization_plan(WebState const& state, auth::AuthUser const& user, web::Path<std::int64_t> id);

web::Response get_sanitization_logs(WebState const& state, auth::AuthUser const& user,
                                    web::Query<SanitizationLogQuery> query);
// Chooses between create and update as save_sanitization_plan does.
web::Response save_sanitization_log(WebState const& state, auth::AuthUser const& user,
                                    web::JsonBody<SanitizationLogDto> body);
web::Response delete_sanitization_log(WebState const& state, auth::AuthUser const& user, web::Path<std::int64_t> id);

void register_sanitization_routes(web::Router& router);

} // namespace quorbel::handlers
