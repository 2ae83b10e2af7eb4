#include "commands/department_commands.hpp"

#include "commands/service_commands.hpp"
#include "services/department_service.hpp"
#include "state/app_state.hpp"

namespace quorbel::commands {

namespace {

using app::CommandContext;
using app::CommandResult;

constexpr auto kShape = app::RejectAs::MessageObject;
constexpr std::string_view kServiceTarget = "quorbel_lib::services::department_service";

CommandResult get_departments_active(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto departments = department_service::list_active_departments(*state->pool);
    if (!departments)
        logging::error(kServiceTarget, "Failed to retrieve active departments: " + departments.error().description());
    return app::answer(std::move(departments), kShape);
}

} // namespace

void register_department_commands(app::CommandTable& table)
{
    table.add("get_departments", app::listing_command(kShape, department_service::list_departments));
    table.add("get_departments_active", get_departments_active);
    table.add("create_department",
              app::user_write_command<CreateDepartment>("department", kShape, department_service::create_department));
    table.add("update_department",
              app::user_write_command<UpdateDepartment>("department", kShape, department_service::update_department));
    table.add("delete_department",
              app::user_write_command<std::int64_t>("departmentId", kShape, department_service::deactivate_department));
}

} // namespace quorbel::commands
