#include "commands/maintenance_plan_commands.hpp"

#include "commands/service_commands.hpp"
#include "services/maintenance_plan_service.hpp"
#include "state/app_state.hpp"

namespace quorbel::commands {

namespace {

using app::RejectAs;

constexpr RejectAs kShape = RejectAs::MessageObject;

} // namespace

void register_maintenance_plan_commands(app::CommandTable& table)
{
    table.add("get_maintenance_plans", app::listing_command(kShape, maintenance_plan_service::get_maintenance_plans));
    table.add("create_maintenance_plan",
              app::user_write_command<CreateMaintenancePlan>("plan", kShape,
                                                             maintenance_plan_service::create_maintenance_plan));
    table.add("update_maintenance_plan",
              app::user_write_command<UpdateMaintenancePlan>("plan", kShape,
                                                             maintenance_plan_service::update_maintenance_plan));
    table.add("delete_maintenance_plan",
              app::user_write_command<std::int64_t>("planId", kShape,
                                                    maintenance_plan_service::delete_maintenance_plan));
}

} // namespace quorbel::commands
