#pragma once

#include "web/router.hpp"

namespace quorbel::handlers {

// GET /api/issue-types: active and deactivated issue types.
web::Response get_issue_types(WebState const& state, auth::AuthUser const& user);

void register_issue_type_routes(web::Router& router);

} // namespace quorbel::handlers
