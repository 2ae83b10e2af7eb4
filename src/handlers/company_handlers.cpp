/*
 * Connects the company routes to company_service: each handler passes the shared pool from `state`
 * and hands the result to json_reply for reads or text_reply for writes. The two writes with a
 * body first build a record with copy_company_fields, then set the fields the body may not decide.
 */
#include "handlers/company_handlers.hpp"

#include "handlers/service_reply.hpp"
#include "services/company_service.hpp"

namespace quorbel::handlers {

web::Response get_companies(WebState const& state, auth::AuthUser const&, web::Query<CompanyListQuery> query)
{
    // Without `type` the whole list is read; the value may be dereferenced only after this test.
    if (query.value.type)
        return json_reply(company_service::get_companies_by_type(*state.pool, *query.value.type));
    return json_reply(company_service::get_companies(*state.pool));
}

web::Response insert_company(WebState const& state, auth::AuthUser const& user, web::JsonBody<CompanyPayload> body)
{
    auto company = copy_company_fields<DbCompany>(body.value);
    // Set after the copy, so the token decides the author whatever the copy put there.
    company.created_by = user.user_id;
    return text_reply(company_service::insert_company(*state.pool, company));
}

web::Response update_company(WebState const& state, auth::AuthUser const& user, web::Path<std::int64_t> id,
                             web::JsonBody<CompanyPayload> body)
{
    auto company = copy_company_fields<DtoCompany>(body.value);
    // The path's id and the token's user are set after the copy, so the body cannot point the
    // update at another company.
    company.id = id.value;
    company.created_by = user.user_id;
    return text_reply(company_service::update_company(*state.pool, company));
}

web::Response delete_company(WebState const& state, auth::AuthUser const&, web::Path<std::int64_t> id)
{
    return text_reply(company_service::delete_company(*state.pool, id.value));
}

web::Response get_owner_company(WebState const& state, auth::AuthUser const&)
{
    return json_reply(company_service::get_owner_company(*state.pool));
}

void register_company_routes(web::Router& router)
{
    router.get("/api/companies", get_companies);
    router.post("/api/companies", insert_company);
    router.get("/api/owner-company", get_owner_company);
    router.put("/api/companies/{id}", update_company);
    router.del("/api/companies/{id}", delete_company);
}

} // namespace quorbel::handlers
