#include "commands/configuration_commands.hpp"

#include "commands/service_commands.hpp"
#include "services/configuration_service.hpp"
#include "state/app_state.hpp"

namespace quorbel::commands {

namespace {

using app::CommandContext;
using app::CommandResult;
using app::RejectAs;

constexpr std::string_view kTarget = "quorbel_lib::commands::configuration_commands";

CommandResult set_configuration(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const key = TRY(context.args().required<std::string>("key"));
    auto const value = TRY(context.args().required<std::string>("value"));
    return app::answer(configuration_service::set_configuration(*state->pool, key, value), RejectAs::Plain,
                       { kTarget, "Failed to set configurations: " });
}

} // namespace

void register_configuration_commands(app::CommandTable& table)
{
    table.add("get_configurations",
              app::listing_command(RejectAs::Plain, { kTarget, "Failed to load configurations: " },
                                   configuration_service::get_configurations));
    table.add("set_configuration", set_configuration);
}

} // namespace quorbel::commands
