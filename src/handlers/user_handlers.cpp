#include "handlers/user_handlers.hpp"

#include "services/user_service.hpp"

namespace quorbel::handlers {

web::Response get_users(WebState const& state, auth::AuthUser const&)
{
    auto users = user_service::get_users(*state.pool);
    if (!users)
        return internal_error(std::move(users.error()));
    return web::reply::json(records::to_json(*users));
}

void register_user_routes(web::Router& router) { router.get("/api/users", get_users); }

} // namespace quorbel::handlers
