/*
 * Registers the commands for temperature incidents. Saving, updating and removing need a logged-in
 * user, the list does not. Several commands replace the domain's failure wording with their own
 * through `logging_as`, either at registration or, for the removal, in the handler itself.
 */
#include "commands/temperature_incident_commands.hpp"

#include "commands/domain_commands.hpp"
#include "services/temperature_incident_service.hpp"

namespace quorbel::commands {

namespace {

constexpr CommandDomain kDomain { RejectAs::Plain, "quorbel_lib::commands::temperature_incident_commands",
                                  kCommandError };

// The page names the user it has logged in; a deletion on behalf of anyone
// else is refused before anything is undone.
CommandResult remove_temperature_incident(CommandContext const& context)
{
    // Both arguments are read before the login, so a call lacking `userId` is refused for that
    // reason even when nobody is logged in.
    auto const state = TRY(context.app_state());
    auto const id = TRY(context.args().required<std::int64_t>("id"));
    auto const named_user = TRY(context.args().required<std::int64_t>("userId"));
    auto const user_id = TRY(logged_user_id(*state, kDomain.shape));
    // If the page names user 7 while user 9 is logged in, the command ends here and the service is
    // not called. Past this check the two ids are equal.
    if (named_user != user_id)
        return kDomain.rejected(error_message(AppError::unauthorized()));
    return answer(temperature_incident_service::delete_temperature_incident(*state->pool, id, user_id),
                  kDomain.logging_as("Failed to delete temperature_incident: "), context.name());
}

} // namespace

void register_temperature_incident_commands(CommandTable& table)
{
    DomainCommands commands(table, kDomain);
    commands.in(kDomain.logging_as("Failed to load save_incident: "))
        .user_write<TemperatureIncidentDto>("save_temperature_incident", "data",
                                            temperature_incident_service::save_incident);
    // The override covers this one registration; the update below goes back to the domain's
    // wording.
    commands.in(kDomain.logging_as(kFailedToLoad))
        .windowed_listing<TemperatureIncidentQuery>("get_temperature_incidents",
                                                    temperature_incident_service::get_temperature_incidents,
                                                    temperature_incident_service::list_temperature_incident_window);
    commands.user_write<UpdateTemperatureIncidentDto>("update_temperature_incident", "data",
                                                      temperature_incident_service::update_temperature_incident);
    commands.add("remove_temperature_incident", remove_temperature_incident);
}

} // namespace quorbel::commands
