#pragma once

#include "records/equipment_records.hpp"
#include "web/router.hpp"

#include <cstdint>

namespace quorbel::handlers {

web::Response get_equipment(WebState const& state, auth::AuthUser const& user);
web::Response create_equipment(WebState const& state, auth::AuthUser const& user, web::JsonBody<CreateEquipment> body);
// The row changed is the one the body's `id` names; the path's id is not read.
web::Response update_equipment(WebState const& state, auth::AuthUser const& user, web::JsonBody<UpdateEquipment> body);
web::Response delete_equipment(WebState const& state, auth::AuthUser const& user, web::Path<std::int64_t> id);

void register_equipment_routes(web::Router& router);

} // namespace quorbel::handlers
