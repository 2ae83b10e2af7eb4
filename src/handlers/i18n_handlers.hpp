#pragma once

#include "web/router.hpp"

namespace quorbel::handlers {

// GET /api/i18n/translations: every locale file, read again at each request.
web::Response get_translations(WebState const& state, auth::AuthUser const& user);
// GET /api/i18n/locale: LAN pages always start in Italian.
web::Response get_locale(auth::AuthUser const& user);

void register_i18n_routes(web::Router& router);

} // namespace quorbel::handlers
