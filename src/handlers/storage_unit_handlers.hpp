/*
 * Declares the handlers of storage types and storage units and the function that binds them to
 * their routes. Each takes the shared state and the authenticated user, then what it needs from
 * the path or the JSON body.
 */
#pragma once

#include "records/storage_unit_records.hpp"
#include "web/router.hpp"

#include <cstdint>

namespace quorbel::handlers {

web::Response get_all_storage_types(WebState const& state, auth::AuthUser const& user);
web::Response create_storage_type(WebState const& state, auth::AuthUser const& user,
                                  web::JsonBody<CreateStorageTypeDto> body);
// Changes the type named by the path; of the body only the name is used.
web::Response update_storage_type(WebState const& state, auth::AuthUser const& user, web::Path<std::int64_t> id,
                                  web::JsonBody<CreateStorageTypeDto> body);
// Answers a fixed text, while delete_storage_unit answers the service's own.
web::Response delete_storage_type(WebState const& state, auth::AuthUser const& user, web::Path<std::int64_t> id);

web::Response get_storage_units(WebState const& state, auth::AuthUser const& user);
// POST creates a unit; PUT changes the unit named by the path, or creates one for id 0.
web::Response save_storage_unit(WebState const& state, auth::AuthUser const& user,
                                web::JsonBody<StorageUnitPayload> body);
web::Response update_storage_unit(WebState const& state, auth::AuthUser const& user, web::Path<std::int64_t> id,
                                  web::JsonBody<StorageUnitPayload> body);
web::Response delete_storage_unit(WebState const& state, auth::AuthUser const& user, web::Path<std::int64_t> id);

// Binds the handlers above to their paths under /api.
void register_storage_unit_routes(web::Router& router);

} // namespace quorbel::handlers
