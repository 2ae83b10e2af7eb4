#pragma once

#include "commands/command_support.hpp"
#include "state/app_state.hpp"

#include <string>
#include <utility>

// Kept apart from command_support.hpp so that header need not see AppState.
namespace quorbel::app {

// A command that answers what `list(pool)` returns.
template <class List>
Command listing_command(RejectAs shape, List list)
{
    return [shape, list = std::move(list)](CommandContext const& context) -> CommandResult {
        auto const state = TRY(context.app_state());
        return answer(list(*state->pool), shape);
    };
}

// The same, logging a failure first; the log's texts must outlive the command.
template <class List>
Command listing_command(RejectAs shape, FailureLog log, List list)
{
    return [shape, log, list = std::move(list)](CommandContext const& context) -> CommandResult {
        auto const state = TRY(context.app_state());
        return answer(list(*state->pool), shape, log);
    };
}

// A command that writes on behalf of the desktop user: it reads the argument
// `key`, then requires a logged-in user, then answers what
// `write(pool, argument, user_id)` returns. The argument is checked before the
// login, so a malformed call is refused the same way whoever is logged in.
template <class Arg, class Write>
Command user_write_command(std::string key, RejectAs shape, Write write)
{
    return [key = std::move(key), shape, write = std::move(write)](CommandContext const& context) -> CommandResult {
        auto const state = TRY(context.app_state());
        auto argument = TRY(context.args().required<Arg>(key));
        auto const user_id = TRY(logged_user_id(*state, shape));
        return answer(write(*state->pool, std::move(argument), user_id), shape);
    };
}

} // namespace quorbel::app
