/*
 * Declares the warehouse handlers and the function that binds them to their routes; both take
 * their filters from the query string.
 */
#pragma once

#include "records/warehouse_records.hpp"
#include "web/router.hpp"

namespace quorbel::handlers {

web::Response get_warehouse_situation(WebState const& state, auth::AuthUser const& user,
                                      web::Query<WarehouseSituationQuery> query);
web::Response get_warehouse_detail(WebState const& state, auth::AuthUser const& user,
                                   web::Query<WarehouseDetailQuery> query);

void register_warehouse_routes(web::Router& router);

} // namespace quorbel::handlers
