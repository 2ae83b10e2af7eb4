/*
 * Answers the REST routes for storage types and storage units: each handler passes its request to
 * storage_unit_service on the state's pool and turns the result into a reply. Path ids and the
 * authenticated user's id are handed over beside the body's data. Creating and changing a unit
 * share one path, as save_storage_unit calls update_storage_unit with id 0 and unit_of builds the
 * record the service takes. Unit saves and both deletions answer text; the others answer JSON.
 */
#include "handlers/storage_unit_handlers.hpp"

#include "handlers/service_reply.hpp"
#include "services/storage_unit_service.hpp"

namespace quorbel::handlers {

namespace {

// Joins the body with the id and user it is given apart from it. The payload comes by value so its
// texts and its list of types can be moved out; the caller must not use the moved body afterwards.
StorageUnitFromFEDto unit_of(StorageUnitPayload payload, std::int64_t id, std::int64_t user_id)
{
    return StorageUnitFromFEDto {
        .id = id,
        .code = std::move(payload.code),
        .name = std::move(payload.name),
        .room_location = std::move(payload.room_location),
        .min_temperature = payload.min_temperature,
        .max_temperature = payload.max_temperature,
        .storage_types = std::move(payload.storage_types.value),
        .created_by = user_id,
    };
}

} // namespace

web::Response get_all_storage_types(WebState const& state, auth::AuthUser const&)
{
    return json_reply(storage_unit_service::get_all_storage_types(*state.pool));
}

web::Response create_storage_type(WebState const& state, auth::AuthUser const& user,
                                  web::JsonBody<CreateStorageTypeDto> body)
{
    return json_reply(storage_unit_service::create_storage_type(*state.pool, body.value, user.user_id));
}

web::Response update_storage_type(WebState const& state, auth::AuthUser const& user, web::Path<std::int64_t> id,
                                  web::JsonBody<CreateStorageTypeDto> body)
{
    // Only the body's name goes to the service here, while create_storage_type passes the whole
    // body.
    return json_reply(storage_unit_service::update_storage_type(*state.pool, id.value, body.value.name, user.user_id));
}

web::Response delete_storage_type(WebState const& state, auth::AuthUser const& user, web::Path<std::int64_t> id)
{
    // The fixed text is sent only on success; a failed deletion gives the 500 instead.
    return text_reply(storage_unit_service::delete_storage_type(*state.pool, id.value, user.user_id),
                      "Tipologia eliminata");
}

web::Response get_storage_units(WebState const& state, auth::AuthUser const&)
{
    return json_reply(storage_unit_service::get_storage_units(*state.pool));
}

web::Response save_storage_unit(WebState const& state, auth::AuthUser const& user,
                                web::JsonBody<StorageUnitPayload> body)
{
    return update_storage_unit(state, user, web::Path<std::int64_t> { 0 }, std::move(body));
}

web::Response update_storage_unit(WebState const& state, auth::AuthUser const& user, web::Path<std::int64_t> id,
                                  web::JsonBody<StorageUnitPayload> body)
{
    // unit_of puts the requesting user in `created_by` for a change as well as for a creation.
    return text_reply(
        storage_unit_service::save_storage_unit(*state.pool, unit_of(std::move(body.value), id.value, user.user_id)));
}

web::Response delete_storage_unit(WebState const& state, auth::AuthUser const& user, web::Path<std::int64_t> id)
{
    return text_reply(storage_unit_service::delete_storage_unit(*state.pool, id.value, user.user_id));
}

// The routes with `{id}` go to the handlers that take a web::Path; the others take none.
void register_storage_unit_routes(web::Router& router)
{
    router.get("/api/storage-types", get_all_storage_types);
    router.post("/api/storage-types", create_storage_type);
    router.put("/api/storage-types/{id}", update_storage_type);
    router.del("/api/storage-types/{id}", delete_storage_type);
    router.get("/api/storage-units", get_storage_units);
    router.post("/api/storage-units", save_storage_unit);
    router.put("/api/storage-units/{id}", update_storage_unit);
    router.del("/api/storage-units/{id}", delete_storage_unit);
}

} // namespace quorbel::handlers
