#include "commands/issue_type_commands.hpp"

#include "commands/service_commands.hpp"
#include "services/issue_type_service.hpp"
#include "state/app_state.hpp"

namespace quorbel::commands {

namespace {

using app::CommandContext;
using app::CommandResult;
using app::RejectAs;

constexpr std::string_view kTarget = "quorbel_lib::commands::issue_type_commands";

CommandResult delete_issue_type(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const id = TRY(context.args().required<std::int32_t>("issueTypeId"));
    return app::answer(issue_type_service::deactivate_issue_type(*state->pool, id), RejectAs::MessageObject);
}

} // namespace

void register_issue_type_commands(app::CommandTable& table)
{
    table.add("get_issue_types",
              app::listing_command(RejectAs::Plain, { kTarget, "Failed to load issue_types: " },
                                   issue_type_service::list_issue_types));
    table.add("create_issue_type",
              app::user_write_command<CreateIssueType>("issueType", RejectAs::MessageObject,
                                                       issue_type_service::create_issue_type));
    table.add("update_issue_type",
              app::user_write_command<UpdateIssueType>("issueType", RejectAs::MessageObject,
                                                       issue_type_service::update_issue_type));
    table.add("delete_issue_type", delete_issue_type);
}

} // namespace quorbel::commands
