#include "commands/temperature_incident_commands.hpp"

#include "commands/service_commands.hpp"
#include "services/temperature_incident_service.hpp"

namespace quorbel::commands {

namespace {

using app::CommandContext;
using app::CommandResult;
using app::RejectAs;

constexpr std::string_view kTarget = "quorbel_lib::commands::temperature_incident_commands";

// The page names the user it has logged in; a deletion on behalf of anyone
// else is refused before anything is undone.
CommandResult remove_temperature_incident(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const id = TRY(context.args().required<std::int64_t>("id"));
    auto const named_user = TRY(context.args().required<std::int64_t>("userId"));
    auto const user_id = TRY(app::logged_user_id(*state, RejectAs::Plain));
    if (named_user != user_id)
        return std::unexpected(app::rejection(RejectAs::Plain, error_message(AppError::unauthorized())));
    return app::answer(temperature_incident_service::delete_temperature_incident(*state->pool, id, user_id),
                       RejectAs::Plain, { kTarget, "Failed to delete temperature_incident: " });
}

} // namespace

void register_temperature_incident_commands(app::CommandTable& table)
{
    table.add("save_temperature_incident",
              app::user_write_command<TemperatureIncidentDto>("data", RejectAs::Plain,
                                                              { kTarget, "Failed to load save_incident: " },
                                                              temperature_incident_service::save_incident));
    table.add("get_temperature_incidents",
              app::windowed_listing_command<TemperatureIncidentQuery>(
                  RejectAs::Plain, { kTarget, "Failed to load get_temperature_incidents: " },
                  temperature_incident_service::get_temperature_incidents,
                  temperature_incident_service::list_temperature_incident_window));
    table.add("update_temperature_incident",
              app::user_write_command<UpdateTemperatureIncidentDto>(
                  "data", RejectAs::Plain, { kTarget, "update_temperature_incident error: " },
                  temperature_incident_service::update_temperature_incident));
    table.add("remove_temperature_incident", remove_temperature_incident);
}

} // namespace quorbel::commands
