#pragma once

#include "web/router.hpp"

#include <cstdint>

namespace quorbel::handlers {

// The token's owner writes the standard format when the first call creates it.
web::Response get_label_templates(WebState const& state, auth::AuthUser const& user);
web::Response get_label_data(WebState const& state, auth::AuthUser const& user, web::Path<std::int64_t> lot_id);

void register_label_routes(web::Router& router);

} // namespace quorbel::handlers
