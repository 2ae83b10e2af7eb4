/*
 * Declares the quality control handlers that the router binds, each taking its body, query or id
 * as a typed value.
 */
#pragma once

#include "records/quality_control_records.hpp"
#include "web/router.hpp"

#include <cstdint>

namespace quorbel::handlers {

// create_qc and update_qc have the same signature, so swapping them at registration would still
// compile.
web::Response create_qc(WebState const& state, auth::AuthUser const& user, web::JsonBody<InternalQcDto> body);
web::Response update_qc(WebState const& state, auth::AuthUser const& user, web::JsonBody<InternalQcDto> body);
web::Response delete_qc(WebState const& state, auth::AuthUser const& user, web::Path<std::int64_t> id);
web::Response get_qcs(WebState const& state, auth::AuthUser const& user, web::Query<QualityControlListQuery> query);
web::Response get_qc_by_id(WebState const& state, auth::AuthUser const& user, web::Path<std::int64_t> id);

void register_quality_control_routes(web::Router& router);

} // namespace quorbel::handlers
