#pragma once

#include "web/router.hpp"

namespace quorbel::handlers {

// GET /api/issue-categories: active and deactivated issue categories.
web::Response get_issue_categories(WebState const& state, auth::AuthUser const& user);

void register_issue_category_routes(web::Router& router);

} // namespace quorbel::handlers
