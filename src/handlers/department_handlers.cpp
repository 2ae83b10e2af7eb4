/*
 * Connects the department routes to department_service. Create and update pass the parsed body
 * with the token's user id and give the result to json_reply; deletion passes the user id too but
 * supplies a fixed text for the reply.
 */
#include "handlers/department_handlers.hpp"

#include "handlers/service_reply.hpp"
#include "services/department_service.hpp"

namespace quorbel::handlers {

web::Response get_departments(WebState const& state, auth::AuthUser const&)
{
    return json_reply(department_service::list_departments(*state.pool));
}

web::Response create_department(WebState const& state, auth::AuthUser const& user, web::JsonBody<CreateDepartment> body)
{
    return json_reply(department_service::create_department(*state.pool, body.value, user.user_id));
}

web::Response update_department(WebState const& state, auth::AuthUser const& user, web::JsonBody<UpdateDepartment> body)
{
    return json_reply(department_service::update_department(*state.pool, body.value, user.user_id));
}

web::Response delete_department(WebState const& state, auth::AuthUser const& user, web::Path<std::int64_t> id)
{
    // Deactivates the department instead of removing it, so get_departments still lists it
    // afterwards, although the text says it was deleted.
    return text_reply(department_service::deactivate_department(*state.pool, id.value, user.user_id),
                      "Reparto eliminato");
}

void register_department_routes(web::Router& router)
{
    router.get("/api/departments", get_departments);
    router.post("/api/departments", create_department);
    router.put("/api/departments/{id}", update_department);
    router.del("/api/departments/{id}", delete_department);
}

} // namespace quorbel::handlers
