#include "commands/maintenance_log_commands.hpp"

#include "app/user_command.hpp"
#include "services/maintenance_log_service.hpp"
#include "state/app_state.hpp"

namespace quorbel::commands {

namespace {

using app::CommandContext;
using app::CommandResult;
using app::RejectAs;

constexpr RejectAs kShape = RejectAs::MessageObject;

CommandResult get_maintenance_logs(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    return app::answer(maintenance_log_service::get_maintenance_logs(*state->pool), kShape);
}

CommandResult create_maintenance_log(CommandContext const& context)
{
    return app::answer_as_user<CreateMaintenanceLog>(context, "log", kShape,
                                                     maintenance_log_service::create_maintenance_log);
}

CommandResult update_maintenance_log(CommandContext const& context)
{
    return app::answer_as_user<UpdateMaintenanceLog>(context, "log", kShape,
                                                     maintenance_log_service::update_maintenance_log);
}

CommandResult delete_maintenance_log(CommandContext const& context)
{
    return app::answer_as_user<std::int64_t>(context, "logId", kShape, maintenance_log_service::delete_maintenance_log);
}

} // namespace

void register_maintenance_log_commands(app::CommandTable& table)
{
    table.add("get_maintenance_logs", get_maintenance_logs);
    table.add("create_maintenance_log", create_maintenance_log);
    table.add("update_maintenance_log", update_maintenance_log);
    table.add("delete_maintenance_log", delete_maintenance_log);
}

} // namespace quorbel::commands
