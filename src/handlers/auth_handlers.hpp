#pragma once

#include "records/lan_records.hpp"
#include "web/router.hpp"

namespace quorbel::handlers {

// POST /api/auth: confirms a token and names its owner. The one route that
// answers without a Bearer token.
web::Response authenticate_token(WebState const& state, web::JsonBody<AuthRequest> request);

void register_auth_routes(web::Router& router);

} // namespace quorbel::handlers
