/*
 * Answers one GET route with the issue types, read anew from issue_type_service at each request
 * and handed to json_reply.
 */
#include "handlers/issue_type_handlers.hpp"

#include "handlers/service_reply.hpp"
#include "services/issue_type_service.hpp"

namespace quorbel::handlers {

web::Response get_issue_types(WebState const& state, auth::AuthUser const&)
{
    return json_reply(issue_type_service::list_issue_types(*state.pool));
}

void register_issue_type_routes(web::Router& router) { router.get("/api/issue-types", get_issue_types); }

} // namespace quorbel::handlers
