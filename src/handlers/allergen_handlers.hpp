#pragma once

#include "web/router.hpp"

namespace quorbel::handlers {

// GET /api/allergens: the reference list of allergens.
web::Response get_allergens(WebState const& state, auth::AuthUser const& user);

void register_allergen_routes(web::Router& router);

} // namespace quorbel::handlers
