#pragma once

#include "web/router.hpp"

namespace quorbel::handlers {

// GET /api/units-of-measure: the units in use.
web::Response get_units_of_measure(WebState const& state, auth::AuthUser const& user);

void register_unit_of_measure_routes(web::Router& router);

} // namespace quorbel::handlers
