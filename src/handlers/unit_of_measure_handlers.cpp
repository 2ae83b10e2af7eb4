/*
 * Answers the list of units of measure as JSON, read whole through unit_of_measure_service; a
 * failed read becomes the 500 of json_reply.
 */
#include "handlers/unit_of_measure_handlers.hpp"

#include "handlers/service_reply.hpp"
#include "services/unit_of_measure_service.hpp"

namespace quorbel::handlers {

web::Response get_units_of_measure(WebState const& state, auth::AuthUser const&)
{
    return json_reply(unit_of_measure_service::get_units_of_measure(*state.pool));
}

void register_unit_of_measure_routes(web::Router& router) { router.get("/api/units-of-measure", get_units_of_measure); }

} // namespace quorbel::handlers
