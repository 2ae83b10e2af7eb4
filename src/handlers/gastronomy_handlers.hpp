#pragma once

#include "records/gastronomy_records.hpp"
#include "web/router.hpp"

#include <vector>

namespace quorbel::handlers {

web::Response get_menus(WebState const& state, auth::AuthUser const& user);
web::Response create_menu(WebState const& state, auth::AuthUser const& user, web::JsonBody<MenuDto> body);
// The menu changed is the one the body's `id` names.
web::Response update_menu(WebState const& state, auth::AuthUser const& user, web::JsonBody<MenuDto> body);
// Deactivates the menu; it stays readable.
web::Response delete_menu(WebState const& state, auth::AuthUser const& user, web::Path<std::int64_t> id);
web::Response get_dishes_with_cost(WebState const& state, auth::AuthUser const& user);
// Produces in the name of the token's owner for the recorded owner company.
web::Response produce_dishes(WebState const& state, auth::AuthUser const& user,
                             web::JsonBody<std::vector<ProduceDishDto>> body);

void register_gastronomy_routes(web::Router& router);

} // namespace quorbel::handlers
