/*
 * Declares the lot tracing handlers and the function that binds them to their routes. Lists are
 * asked for by query string, traces by a JSON body with the lot's id.
 */
#pragma once

#include "records/traceability_records.hpp"
#include "web/router.hpp"

namespace quorbel::handlers {

web::Response get_traceable_suppliers(WebState const& state, auth::AuthUser const& user);
// Without a `limit`, answers all lots of the supplier.
web::Response get_supplier_lots(WebState const& state, auth::AuthUser const& user, web::Query<SupplierLotsQuery> query);
web::Response get_internal_lots(WebState const& state, auth::AuthUser const& user, web::Query<LotPickQuery> query);
web::Response trace_forward(WebState const& state, auth::AuthUser const& user, web::JsonBody<TraceLotParams> body);
web::Response trace_backward(WebState const& state, auth::AuthUser const& user, web::JsonBody<TraceLotParams> body);

void register_traceability_routes(web::Router& router);

} // namespace quorbel::handlers
