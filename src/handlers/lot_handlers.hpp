/*
 * Declares the lot storage handlers and the function that binds them to their routes, so a Router
 * can be filled without seeing lot_service.
 */
#pragma once

#include "records/lot_records.hpp"
#include "web/router.hpp"

#include <vector>

namespace quorbel::handlers {

web::Response get_lot_storage(WebState const& state, auth::AuthUser const& user, web::Query<LotStorageQuery> query);
// The body is a list, so a single placement is sent as a list of one.
web::Response set_lot_storage(WebState const& state, auth::AuthUser const& user,
                              web::JsonBody<std::vector<LotStorage>> body);
web::Response get_lot_storage_by_storage_id(WebState const& state, auth::AuthUser const& user,
                                            web::Path<std::int64_t> storage_unit_id);

void register_lot_routes(web::Router& router);

} // namespace quorbel::handlers
