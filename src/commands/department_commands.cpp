/*
 * Registers the department commands: two lists and three writes on behalf of the desktop user. The
 * active list has its own handler because it writes a log line, while the other commands go
 * straight to the service through the templates of DomainCommands.
 */
#include "commands/department_commands.hpp"

#include "commands/domain_commands.hpp"
#include "services/department_service.hpp"
#include "state/app_state.hpp"

namespace quorbel::commands {

namespace {

// The service logs its own failures; so does the active list, under the
// service's target.
constexpr CommandDomain kDomain { RejectAs::MessageObject };
constexpr std::string_view kServiceTarget = "quorbel_lib::services::department_service";

CommandResult get_departments_active(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto departments = department_service::list_active_departments(*state->pool);
    // Logged by hand because kDomain carries no target. The branch does not return: the same error
    // goes on to answer, which turns it into the rejection.
    if (!departments)
        logging::error(kServiceTarget, "Failed to retrieve active departments: " + departments.error().description());
    return answer(std::move(departments), kDomain, context.name());
}

} // namespace

void register_department_commands(CommandTable& table)
{
    DomainCommands commands(table, kDomain);
    commands.listing("get_departments", department_service::list_departments);
    commands.add("get_departments_active", get_departments_active);
    commands.user_write<CreateDepartment>("create_department", "department", department_service::create_department);
    commands.user_write<UpdateDepartment>("update_department", "department", department_service::update_department);
    // The argument is the bare id, and the command named delete runs deactivate_department.
    commands.user_write<std::int64_t>("delete_department", "departmentId", department_service::deactivate_department);
}

} // namespace quorbel::commands
