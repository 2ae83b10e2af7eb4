/*
 * Answers the list of users as one JSON text, read through user_service on the state's pool.
 */
#include "handlers/user_handlers.hpp"

#include "handlers/service_reply.hpp"
#include "services/user_service.hpp"

namespace quorbel::handlers {

web::Response get_users(WebState const& state, auth::AuthUser const&)
{
    return json_reply(user_service::get_users(*state.pool));
}

void register_user_routes(web::Router& router) { router.get("/api/users", get_users); }

} // namespace quorbel::handlers
