/*
 * Connects the maintenance plan commands to their service functions. The list is read whole, since
 * its command parses no query, while the writes receive the pool, the parsed argument and the id
 * of the logged-in user, in that order.
 */
#include "commands/maintenance_plan_commands.hpp"

#include "commands/domain_commands.hpp"
#include "services/maintenance_plan_service.hpp"

namespace quorbel::commands {

namespace {

constexpr CommandDomain kDomain { RejectAs::MessageObject };

} // namespace

void register_maintenance_plan_commands(CommandTable& table)
{
    DomainCommands commands(table, kDomain);
    commands.listing("get_maintenance_plans", maintenance_plan_service::get_maintenance_plans);
    commands.user_write<CreateMaintenancePlan>("create_maintenance_plan", "plan",
                                               maintenance_plan_service::create_maintenance_plan);
    commands.user_write<UpdateMaintenancePlan>("update_maintenance_plan", "plan",
                                               maintenance_plan_service::update_maintenance_plan);
    // The argument is a bare id, so a call without `planId` is refused before the login is looked
    // up.
    commands.user_write<std::int64_t>("delete_maintenance_plan", "planId",
                                      maintenance_plan_service::delete_maintenance_plan);
}

} // namespace quorbel::commands
