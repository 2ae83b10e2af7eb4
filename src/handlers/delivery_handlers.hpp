/*
 * Declares the handlers that record, change and list deliveries and list rejected lots, with the
 * function that binds them to their routes.
 */
#pragma once

#include "records/delivery_records.hpp"
#include "records/lot_records.hpp"
#include "web/router.hpp"

namespace quorbel::handlers {

web::Response receive_delivery(WebState const& state, auth::AuthUser const& user, web::JsonBody<DeliveryDto> body);
// With a window in the query, one window of the filtered list; otherwise the full list.
web::Response get_deliveries(WebState const& state, auth::AuthUser const& user, web::Query<DeliveryListQuery> query);
web::Response update_delivery(WebState const& state, auth::AuthUser const& user, web::JsonBody<DeliveryDto> body);
web::Response get_rejected_lots(WebState const& state, auth::AuthUser const& user, web::Query<RejectedLotQuery> query);

void register_delivery_routes(web::Router& router);

} // namespace quorbel::handlers
