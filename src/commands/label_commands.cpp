/*
 * Registers the label commands, one for the templates and one for the data of a lot. The templates
 * need a handler because their service call takes a user id but no argument from the page.
 */
#include "commands/label_commands.hpp"

#include "commands/domain_commands.hpp"
#include "services/label_service.hpp"
#include "state/app_state.hpp"

namespace quorbel::commands {

namespace {

constexpr CommandDomain kDomain { RejectAs::MessageObject, "quorbel_lib::commands::label_commands", kFailedToLoad };

// The first call may create the standard format, written by the desktop user.
CommandResult get_label_templates(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    // Required even though the command reads: without a logged user it is rejected before the
    // service is called.
    auto const user_id = TRY(logged_user_id(*state, kDomain.shape));
    return answer(label_service::get_label_templates(*state->pool, user_id), kDomain, context.name());
}

} // namespace

void register_label_commands(CommandTable& table)
{
    DomainCommands commands(table, kDomain);
    commands.add("get_label_templates", get_label_templates);
    commands.argument<std::int64_t>("get_label_data", "lotId", label_service::get_label_data);
}

} // namespace quorbel::commands
