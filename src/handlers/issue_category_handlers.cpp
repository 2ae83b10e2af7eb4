/*
 * Answers one GET route with the issue categories: the handler reads them through the shared pool
 * and gives the result to json_reply.
 */
#include "handlers/issue_category_handlers.hpp"

#include "handlers/service_reply.hpp"
#include "services/issue_category_service.hpp"

namespace quorbel::handlers {

web::Response get_issue_categories(WebState const& state, auth::AuthUser const&)
{
    return json_reply(issue_category_service::get_issue_categories(*state.pool));
}

void register_issue_category_routes(web::Router& router) { router.get("/api/issue-categories", get_issue_categories); }

} // namespace quorbel::handlers
