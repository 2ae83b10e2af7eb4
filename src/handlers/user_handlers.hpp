#pragma once

#include "web/router.hpp"

namespace quorbel::handlers {

// GET /api/users: the active users.
web::Response get_users(WebState const& state, auth::AuthUser const& user);

void register_user_routes(web::Router& router);

} // namespace quorbel::handlers
