/*
 * Connects the equipment routes to equipment_service. Each write passes the token's user id;
 * create and update move the parsed body into the call and give the result to json_reply, while
 * deletion supplies a fixed text for the reply.
 */
#include "handlers/equipment_handlers.hpp"

#include "handlers/service_reply.hpp"
#include "services/equipment_service.hpp"

namespace quorbel::handlers {

web::Response get_equipment(WebState const& state, auth::AuthUser const&)
{
    return json_reply(equipment_service::get_equipment(*state.pool));
}

web::Response create_equipment(WebState const& state, auth::AuthUser const& user, web::JsonBody<CreateEquipment> body)
{
    // The handler owns `body`, so its value can be moved out instead of copied; it must not be
    // read after this call.
    return json_reply(equipment_service::create_equipment(*state.pool, std::move(body.value), user.user_id));
}

web::Response update_equipment(WebState const& state, auth::AuthUser const& user, web::JsonBody<UpdateEquipment> body)
{
    return json_reply(equipment_service::update_equipment(*state.pool, std::move(body.value), user.user_id));
}

web::Response delete_equipment(WebState const& state, auth::AuthUser const& user, web::Path<std::int64_t> id)
{
    // Deactivates the equipment, though the route and the text speak of deletion.
    return text_reply(equipment_service::deactivate_equipment(*state.pool, id.value, user.user_id),
                      "Attrezzatura eliminata");
}

void register_equipment_routes(web::Router& router)
{
    router.get("/api/equipment", get_equipment);
    router.post("/api/equipment", create_equipment);
    router.put("/api/equipment/{id}", update_equipment);
    router.del("/api/equipment/{id}", delete_equipment);
}

} // namespace quorbel::handlers
