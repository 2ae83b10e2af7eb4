#include "commands/maintenance_plan_commands.hpp"

#include "app/user_command.hpp"
#include "services/maintenance_plan_service.hpp"
#include "state/app_state.hpp"

namespace quorbel::commands {

namespace {

using app::CommandContext;
using app::CommandResult;
using app::RejectAs;

constexpr RejectAs kShape = RejectAs::MessageObject;

CommandResult get_maintenance_plans(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    return app::answer(maintenance_plan_service::get_maintenance_plans(*state->pool), kShape);
}

CommandResult create_maintenance_plan(CommandContext const& context)
{
    return app::answer_as_user<CreateMaintenancePlan>(context, "plan", kShape,
                                                      maintenance_plan_service::create_maintenance_plan);
}

CommandResult update_maintenance_plan(CommandContext const& context)
{
    return app::answer_as_user<UpdateMaintenancePlan>(context, "plan", kShape,
                                                      maintenance_plan_service::update_maintenance_plan);
}

CommandResult delete_maintenance_plan(CommandContext const& context)
{
    return app::answer_as_user<std::int64_t>(context, "planId", kShape,
                                             maintenance_plan_service::delete_maintenance_plan);
}

} // namespace

void register_maintenance_plan_commands(app::CommandTable& table)
{
    table.add("get_maintenance_plans", get_maintenance_plans);
    table.add("create_maintenance_plan", create_maintenance_plan);
    table.add("update_maintenance_plan", update_maintenance_plan);
    table.add("delete_maintenance_plan", delete_maintenance_plan);
}

} // namespace quorbel::commands
