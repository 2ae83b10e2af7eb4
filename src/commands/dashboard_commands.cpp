#include "commands/dashboard_commands.hpp"

#include "commands/domain_commands.hpp"
#include "services/dashboard_service.hpp"

namespace quorbel::commands {

namespace {

constexpr app::CommandDomain kDomain { app::RejectAs::MessageObject, "quorbel_lib::commands::dashboard_commands",
                                       app::kFailedToLoad };

} // namespace

void register_dashboard_commands(app::CommandTable& table)
{
    app::DomainCommands commands(table, kDomain);
    commands.listing("get_dashboard_kpis", dashboard_service::get_dashboard_kpis);
    commands.listing("get_dashboard_alerts", dashboard_service::get_alerts);
    commands.listing("get_dashboard_charts", dashboard_service::get_dashboard_charts);
}

} // namespace quorbel::commands
