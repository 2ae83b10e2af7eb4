#pragma once

#include "records/company_records.hpp"
#include "web/router.hpp"

namespace quorbel::handlers {

// GET /api/companies: all companies, or those whose type equals `type`.
web::Response get_companies(WebState const& state, auth::AuthUser const& user, web::Query<CompanyListQuery> query);
// POST /api/companies: the new id as text; the token's owner is the author.
web::Response insert_company(WebState const& state, auth::AuthUser const& user, web::JsonBody<CompanyPayload> body);
// PUT /api/companies/{id}
web::Response update_company(WebState const& state, auth::AuthUser const& user, web::Path<std::int64_t> id,
                             web::JsonBody<CompanyPayload> body);
// DELETE /api/companies/{id}
web::Response delete_company(WebState const& state, auth::AuthUser const& user, web::Path<std::int64_t> id);
// GET /api/owner-company: the owner company, or null.
web::Response get_owner_company(WebState const& state, auth::AuthUser const& user);

void register_company_routes(web::Router& router);

} // namespace quorbel::handlers
