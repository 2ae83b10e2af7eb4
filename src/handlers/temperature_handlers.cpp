/*
 * Answers the REST routes for temperature logs and temperature incidents. Both lists go through
 * windowed_json_reply, which either reads one window at once or leaves the whole list to be read
 * when its answer is made. The writes pass the body or the path id to the service with the
 * authenticated user's id, and answer the service's confirmation text.
 */
#include "handlers/temperature_handlers.hpp"

#include "handlers/service_reply.hpp"
#include "services/temperature_incident_service.hpp"
#include "services/temperature_log_service.hpp"

namespace quorbel::handlers {

web::Response get_temperatures(WebState const& state, auth::AuthUser const&, web::Query<TemperatureLogQuery> query)
{
    // The first lambda runs after this handler has returned, so it copies `state.pool`; a
    // reference to `state` could dangle by then. The second is called before windowed_json_reply
    // returns, so it may capture by reference. The filters go to the service only with a window,
    // as the whole read takes just the pool.
    return windowed_json_reply(
        query.value, [pool = state.pool] { return temperature_log_service::list_temperature_logs(*pool); },
        [&](TemperatureLogQuery const& filters, ListWindow const& window) {
            return temperature_log_service::list_temperature_log_window(*state.pool, filters, window);
        });
}

web::Response insert_temperature(WebState const& state, auth::AuthUser const& user,
                                 web::JsonBody<TemperatureLogFromFE> body)
{
    return text_reply(temperature_log_service::insert_temperature(*state.pool, body.value, user.user_id));
}

web::Response remove_temperature(WebState const& state, auth::AuthUser const& user, web::Path<std::int64_t> id)
{
    return text_reply(temperature_log_service::remove_temperature(*state.pool, id.value, user.user_id));
}

web::Response get_temperature_incidents(WebState const& state, auth::AuthUser const&,
                                        web::Query<TemperatureIncidentQuery> query)
{
    // Captures follow the same rule as in get_temperatures: the pool by value for the late read,
    // references for the immediate one.
    return windowed_json_reply(
        query.value, [pool = state.pool] { return temperature_incident_service::get_temperature_incidents(*pool); },
        [&](TemperatureIncidentQuery const& filters, ListWindow const& window) {
            return temperature_incident_service::list_temperature_incident_window(*state.pool, filters, window);
        });
}

web::Response save_temperature_incident(WebState const& state, auth::AuthUser const& user,
                                        web::JsonBody<TemperatureIncidentDto> body)
{
    return text_reply(temperature_incident_service::save_incident(*state.pool, body.value, user.user_id));
}

web::Response update_temperature_incident(WebState const& state, auth::AuthUser const& user,
                                          web::JsonBody<UpdateTemperatureIncidentDto> body)
{
    // No path id is involved: the service gets the body and the user alone.
    return text_reply(temperature_incident_service::update_temperature_incident(*state.pool, body.value, user.user_id));
}

web::Response remove_temperature_incident(WebState const& state, auth::AuthUser const& user, web::Path<std::int64_t> id)
{
    return text_reply(temperature_incident_service::delete_temperature_incident(*state.pool, id.value, user.user_id));
}

// PUT has no `{id}` because update_temperature_incident takes no web::Path; the two deletions do.
void register_temperature_routes(web::Router& router)
{
    router.get("/api/temperatures", get_temperatures);
    router.post("/api/temperatures", insert_temperature);
    router.del("/api/temperatures/{id}", remove_temperature);
    router.get("/api/temperature-incidents", get_temperature_incidents);
    router.post("/api/temperature-incidents", save_temperature_incident);
    router.put("/api/temperature-incidents", update_temperature_incident);
    router.del("/api/temperature-incidents/{id}", remove_temperature_incident);
}

} // namespace quorbel::handlers
