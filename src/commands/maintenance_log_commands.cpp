/*
 * Puts the maintenance log commands into the command table, each bound to a service function.
 * Reading needs no login. Creating, updating and deleting first read their one argument and then
 * require a logged-in user, whose id is handed to the service last.
 */
#include "commands/maintenance_log_commands.hpp"

#include "commands/domain_commands.hpp"
#include "services/maintenance_log_service.hpp"

namespace quorbel::commands {

namespace {

constexpr CommandDomain kDomain { RejectAs::MessageObject };

} // namespace

void register_maintenance_log_commands(CommandTable& table)
{
    DomainCommands commands(table, kDomain);
    // A query that gives a `limit` is answered by the window function; without one the whole list
    // is read.
    commands.windowed_listing<MaintenanceLogQuery>("get_maintenance_logs",
                                                   maintenance_log_service::get_maintenance_logs,
                                                   maintenance_log_service::get_maintenance_log_window);
    commands.user_write<CreateMaintenanceLog>("create_maintenance_log", "log",
                                              maintenance_log_service::create_maintenance_log);
    commands.user_write<UpdateMaintenanceLog>("update_maintenance_log", "log",
                                              maintenance_log_service::update_maintenance_log);
    commands.user_write<std::int64_t>("delete_maintenance_log", "logId",
                                      maintenance_log_service::delete_maintenance_log);
}

} // namespace quorbel::commands
