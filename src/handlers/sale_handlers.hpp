/*
 * Declares the handlers for sales and for the saleable foods, saleable lots and channels.
 * register_sale_routes binds them to their paths. Only the handlers that write make use of the
 * user.
 */
#pragma once

#include "records/sale_records.hpp"
#include "web/router.hpp"

#include <cstdint>

namespace quorbel::handlers {

web::Response create_sale(WebState const& state, auth::AuthUser const& user, web::JsonBody<NewSaleDto> body);
// The only handler here that takes both a path id and a body.
web::Response update_sale(WebState const& state, auth::AuthUser const& user, web::Path<std::int64_t> id,
                          web::JsonBody<NewSaleDto> body);
web::Response delete_sale(WebState const& state, auth::AuthUser const& user, web::Path<std::int64_t> id);
web::Response get_sales(WebState const& state, auth::AuthUser const& user, web::Query<SaleListQuery> query);
web::Response get_sale_by_id(WebState const& state, auth::AuthUser const& user, web::Path<std::int64_t> id);
web::Response get_saleable_foods(WebState const& state, auth::AuthUser const& user);
// The food is named in the query, not in the path.
web::Response get_saleable_lots(WebState const& state, auth::AuthUser const& user, web::Query<SaleableLotsQuery> query);
web::Response get_sale_channels(WebState const& state, auth::AuthUser const& user);

void register_sale_routes(web::Router& router);

} // namespace quorbel::handlers
