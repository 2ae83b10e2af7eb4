/*
 * Lists the configurations through the service directly and sets one through a handler.
 * set_configuration requires both `key` and `value` as strings, and a missing one refuses the call
 * before the service runs.
 */
#include "commands/configuration_commands.hpp"

#include "commands/domain_commands.hpp"
#include "services/configuration_service.hpp"

namespace quorbel::commands {

namespace {

constexpr CommandDomain kDomain { RejectAs::Plain, "quorbel_lib::commands::configuration_commands",
                                  kFailedToLoadSubject };

CommandResult set_configuration(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const key = TRY(context.args().required<std::string>("key"));
    auto const value = TRY(context.args().required<std::string>("value"));
    // The domain's own pattern would log "Failed to load configuration: " for this command, so the
    // write brings its own prefix.
    return answer(configuration_service::set_configuration(*state->pool, key, value),
                  kDomain.logging_as("Failed to set configurations: "), context.name());
}

} // namespace

void register_configuration_commands(CommandTable& table)
{
    DomainCommands commands(table, kDomain);
    commands.listing("get_configurations", configuration_service::get_configurations);
    commands.add("set_configuration", set_configuration);
}

} // namespace quorbel::commands
