/*
 * Declares the handlers of temperature logs and incidents and the function that binds them to
 * their routes. The lists take their window and filters from the query string, the saves take a
 * JSON body, and the deletions an id from the path.
 */
#pragma once

#include "records/temperature_records.hpp"
#include "web/router.hpp"

#include <cstdint>

namespace quorbel::handlers {

// Answers one window when the query gives a `limit`, otherwise the whole list in pieces.
web::Response get_temperatures(WebState const& state, auth::AuthUser const& user,
                               web::Query<TemperatureLogQuery> query);
web::Response insert_temperature(WebState const& state, auth::AuthUser const& user,
                                 web::JsonBody<TemperatureLogFromFE> body);
web::Response remove_temperature(WebState const& state, auth::AuthUser const& user, web::Path<std::int64_t> id);

web::Response get_temperature_incidents(WebState const& state, auth::AuthUser const& user,
                                        web::Query<TemperatureIncidentQuery> query);
web::Response save_temperature_incident(WebState const& state, auth::AuthUser const& user,
                                        web::JsonBody<TemperatureIncidentDto> body);
// The path does not name the incident; the service receives only the body and the user.
web::Response update_temperature_incident(WebState const& state, auth::AuthUser const& user,
                                          web::JsonBody<UpdateTemperatureIncidentDto> body);
web::Response remove_temperature_incident(WebState const& state, auth::AuthUser const& user,
                                          web::Path<std::int64_t> id);

void register_temperature_routes(web::Router& router);

} // namespace quorbel::handlers
