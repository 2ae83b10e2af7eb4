#include "commands/maintenance_log_commands.hpp"

#include "commands/service_commands.hpp"
#include "services/maintenance_log_service.hpp"
#include "state/app_state.hpp"

namespace quorbel::commands {

namespace {

using app::RejectAs;

constexpr RejectAs kShape = RejectAs::MessageObject;

} // namespace

void register_maintenance_log_commands(app::CommandTable& table)
{
    table.add("get_maintenance_logs", app::windowed_listing_command<MaintenanceLogQuery>(
                                          kShape, maintenance_log_service::get_maintenance_logs,
                                          maintenance_log_service::get_maintenance_log_window));
    table.add("create_maintenance_log",
              app::user_write_command<CreateMaintenanceLog>("log", kShape,
                                                            maintenance_log_service::create_maintenance_log));
    table.add("update_maintenance_log",
              app::user_write_command<UpdateMaintenanceLog>("log", kShape,
                                                            maintenance_log_service::update_maintenance_log));
    table.add("delete_maintenance_log",
              app::user_write_command<std::int64_t>("logId", kShape, maintenance_log_service::delete_maintenance_log));
}

} // namespace quorbel::commands
