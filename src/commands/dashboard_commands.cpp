#include "commands/dashboard_commands.hpp"

#include "commands/service_commands.hpp"
#include "services/dashboard_service.hpp"

namespace quorbel::commands {

namespace {

using app::RejectAs;

constexpr RejectAs kShape = RejectAs::MessageObject;
constexpr std::string_view kTarget = "quorbel_lib::commands::dashboard_commands";

} // namespace

void register_dashboard_commands(app::CommandTable& table)
{
    table.add("get_dashboard_kpis", app::listing_command(kShape, { kTarget, "Failed to load get_dashboard_kpis: " },
                                                         dashboard_service::get_dashboard_kpis));
    table.add("get_dashboard_alerts", app::listing_command(kShape, { kTarget, "Failed to load get_dashboard_alerts: " },
                                                           dashboard_service::get_alerts));
    table.add("get_dashboard_charts", app::listing_command(kShape, { kTarget, "Failed to load get_dashboard_charts: " },
                                                           dashboard_service::get_dashboard_charts));
}

} // namespace quorbel::commands
