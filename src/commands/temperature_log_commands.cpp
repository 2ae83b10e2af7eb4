/*
 * Connects the temperature readings to their service: a list that can be read whole or by window,
 * and two writes done for the logged-in user. Writes log failures with the domain's `kFailedTo`.
 */
#include "commands/temperature_log_commands.hpp"

#include "commands/domain_commands.hpp"
#include "services/temperature_log_service.hpp"

namespace quorbel::commands {

namespace {

constexpr CommandDomain kDomain { RejectAs::Plain, "quorbel_lib::commands::temperature_log_commands", kFailedTo };

} // namespace

void register_temperature_log_commands(CommandTable& table)
{
    DomainCommands commands(table, kDomain);
    // Only the list is registered with `kFailedToLoad`, chosen for this single call.
    commands.in(kDomain.logging_as(kFailedToLoad))
        .windowed_listing<TemperatureLogQuery>("get_temperatures", temperature_log_service::list_temperature_logs,
                                               temperature_log_service::list_temperature_log_window);
    commands.user_write<TemperatureLogFromFE>("insert_temperature", "data",
                                              temperature_log_service::insert_temperature);
    commands.user_write<std::int64_t>("remove_temperature", "id", temperature_log_service::remove_temperature);
}

} // namespace quorbel::commands
