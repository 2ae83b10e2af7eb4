/*
 * Serves menus, dishes with their cost, and production through gastronomy_service. The menu writes
 * and production pass the token's user id along. Production needs one more step: the owner company
 * is looked up first, and its id goes into the call with the dishes.
 */
#include "handlers/gastronomy_handlers.hpp"

#include "handlers/owner_company.hpp"
#include "handlers/service_reply.hpp"
#include "services/gastronomy_service.hpp"

namespace quorbel::handlers {

web::Response get_menus(WebState const& state, auth::AuthUser const&)
{
    return json_reply(gastronomy_service::get_menus(*state.pool));
}

web::Response create_menu(WebState const& state, auth::AuthUser const& user, web::JsonBody<MenuDto> body)
{
    return json_reply(gastronomy_service::create_menu(*state.pool, body.value, user.user_id));
}

web::Response update_menu(WebState const& state, auth::AuthUser const& user, web::JsonBody<MenuDto> body)
{
    return json_reply(gastronomy_service::update_menu(*state.pool, body.value, user.user_id));
}

web::Response delete_menu(WebState const& state, auth::AuthUser const& user, web::Path<std::int64_t> id)
{
    // Menu changes name their menu in the body, but a deletion has no body and takes the id from
    // the path.
    return text_reply(gastronomy_service::deactivate_menu(*state.pool, id.value, user.user_id), "Menù eliminato");
}

web::Response get_dishes_with_cost(WebState const& state, auth::AuthUser const&)
{
    return json_reply(gastronomy_service::list_dishes_with_cost(*state.pool));
}

web::Response produce_dishes(WebState const& state, auth::AuthUser const& user,
                             web::JsonBody<std::vector<ProduceDishDto>> body)
{
    // The company is found on the server, never taken from the request. When the lookup fails its
    // error is already a finished response, so it is returned as it is and nothing is produced.
    // The variable is not const, so that the response can be moved out.
    auto company_id = owner_company_id(state);
    if (!company_id)
        return std::move(company_id).error();
    // The whole list goes to the service in one call, so how a failure midway is handled is
    // decided there.
    return json_reply(gastronomy_service::produce_dishes(*state.pool, body.value, user.user_id, *company_id));
}

void register_gastronomy_routes(web::Router& router)
{
    router.get("/api/gastronomy/menus", get_menus);
    router.post("/api/gastronomy/menus", create_menu);
    router.put("/api/gastronomy/menus", update_menu);
    router.del("/api/gastronomy/menus/{id}", delete_menu);
    router.get("/api/gastronomy/dishes", get_dishes_with_cost);
    router.post("/api/gastronomy/produce", produce_dishes);
}

} // namespace quorbel::handlers
