#include "commands/label_commands.hpp"

#include "commands/service_commands.hpp"
#include "services/label_service.hpp"

namespace quorbel::commands {

namespace {

using app::CommandContext;
using app::CommandResult;
using app::RejectAs;

constexpr RejectAs kShape = RejectAs::MessageObject;
constexpr std::string_view kTarget = "quorbel_lib::commands::label_commands";

// The first call may create the standard format, written by the desktop user.
CommandResult get_label_templates(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const user_id = TRY(app::logged_user_id(*state, kShape));
    return app::answer(label_service::get_label_templates(*state->pool, user_id), kShape,
                       { kTarget, "Failed to load get_label_templates: " });
}

} // namespace

void register_label_commands(app::CommandTable& table)
{
    table.add("get_label_templates", get_label_templates);
    table.add("get_label_data", app::argument_command<std::int64_t>("lotId", kShape,
                                                                    { kTarget, "Failed to load get_label_data: " },
                                                                    label_service::get_label_data));
}

} // namespace quorbel::commands
