/*
 * Registers the three dashboard listings under a domain that rejects with an object holding
 * `message` instead of a plain string. Log prefixes keep the full command name, as in "Failed to
 * load get_dashboard_kpis: ".
 */
#include "commands/dashboard_commands.hpp"

#include "commands/domain_commands.hpp"
#include "services/dashboard_service.hpp"

namespace quorbel::commands {

namespace {

constexpr CommandDomain kDomain { RejectAs::MessageObject, "quorbel_lib::commands::dashboard_commands", kFailedToLoad };

} // namespace

void register_dashboard_commands(CommandTable& table)
{
    DomainCommands commands(table, kDomain);
    commands.listing("get_dashboard_kpis", dashboard_service::get_dashboard_kpis);
    commands.listing("get_dashboard_alerts", dashboard_service::get_alerts);
    commands.listing("get_dashboard_charts", dashboard_service::get_dashboard_charts);
}

} // namespace quorbel::commands
