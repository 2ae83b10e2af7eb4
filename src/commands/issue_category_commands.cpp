#include "commands/issue_category_commands.hpp"

#include "commands/service_commands.hpp"
#include "services/issue_category_service.hpp"
#include "state/app_state.hpp"

namespace quorbel::commands {

namespace {

using app::CommandContext;
using app::CommandResult;
using app::RejectAs;

constexpr std::string_view kTarget = "quorbel_lib::commands::issue_category_commands";

CommandResult delete_issue_category(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const id = TRY(context.args().required<std::int32_t>("categoryId"));
    return app::answer(issue_category_service::deactivate_issue_category(*state->pool, id), RejectAs::MessageObject);
}

} // namespace

void register_issue_category_commands(app::CommandTable& table)
{
    table.add("get_issue_categories",
              app::listing_command(RejectAs::Plain, { kTarget, "Failed to load issue_categories: " },
                                   issue_category_service::get_issue_categories));
    table.add("create_issue_category",
              app::user_write_command<CreateIssueCategory>("category", RejectAs::MessageObject,
                                                           issue_category_service::create_issue_category));
    table.add("update_issue_category",
              app::user_write_command<UpdateIssueCategory>("category", RejectAs::MessageObject,
                                                           issue_category_service::update_issue_category));
    table.add("delete_issue_category", delete_issue_category);
}

} // namespace quorbel::commands
