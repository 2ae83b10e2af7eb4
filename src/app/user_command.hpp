#pragma once

#include "app/command_support.hpp"
#include "state/app_state.hpp"

#include <string_view>
#include <utility>

namespace quorbel::app {

// The frame shared by the commands that write on behalf of the desktop user:
// read the argument `key`, then require a logged-in user, then answer what
// `act(pool, argument, user_id)` returns. The argument is checked before the
// login, so a malformed call is refused the same way whoever is logged in.
// Kept apart from command_support.hpp so that header need not see AppState.
template <class Arg, class Act>
CommandResult answer_as_user(CommandContext const& context, std::string_view key, RejectAs shape, Act&& act)
{
    auto const state = TRY(context.app_state());
    auto argument = TRY(context.args().required<Arg>(key));
    auto const user_id = TRY(logged_user_id(*state, shape));
    return answer(std::forward<Act>(act)(*state->pool, std::move(argument), user_id), shape);
}

} // namespace quorbel::app
