#include "commands/department_commands.hpp"

#include "app/user_command.hpp"
#include "services/department_service.hpp"
#include "state/app_state.hpp"

namespace quorbel::commands {

namespace {

using app::CommandContext;
using app::CommandResult;

constexpr auto kShape = app::RejectAs::MessageObject;
constexpr std::string_view kServiceTarget = "quorbel_lib::services::department_service";

CommandResult get_departments(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    return app::answer(department_service::list_departments(*state->pool), kShape);
}

CommandResult get_departments_active(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto departments = department_service::list_active_departments(*state->pool);
    if (!departments)
        logging::error(kServiceTarget, "Failed to retrieve active departments: " + departments.error().description());
    return app::answer(std::move(departments), kShape);
}

CommandResult create_department(CommandContext const& context)
{
    return app::answer_as_user<CreateDepartment>(context, "department", kShape, department_service::create_department);
}

CommandResult update_department(CommandContext const& context)
{
    return app::answer_as_user<UpdateDepartment>(context, "department", kShape, department_service::update_department);
}

CommandResult delete_department(CommandContext const& context)
{
    return app::answer_as_user<std::int64_t>(context, "departmentId", kShape,
                                             department_service::deactivate_department);
}

} // namespace

void register_department_commands(app::CommandTable& table)
{
    table.add("get_departments", get_departments);
    table.add("get_departments_active", get_departments_active);
    table.add("create_department", create_department);
    table.add("update_department", update_department);
    table.add("delete_department", delete_department);
}

} // namespace quorbel::commands
