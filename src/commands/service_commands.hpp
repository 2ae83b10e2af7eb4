#pragma once

#include "commands/command_support.hpp"
#include "ground/memory.hpp"
#include "records/list_window.hpp"
#include "state/app_state.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

// The commands `DomainCommands` registers, kept apart from
// command_support.hpp so that header need not see AppState.
namespace quorbel::commands::detail {

// A command that answers what `list(pool)` returns, as JSON text written
// straight from it.
template <class List>
Command listing_command(RejectAs shape, std::optional<FailureLog> log, List list)
{
    return [shape, log = std::move(log), list = std::move(list)](CommandContext const& context) -> CommandResult {
        auto const state = TRY(context.app_state());
        return answer_text(list(*state->pool), shape, log);
    };
}

// The window a list command's query asks for (see `window_of`), or why its
// arguments are refused. A page printing the list reads it a part at a time
// with the desktop argument `printPart`: each part up to kMaxPrintPartRows
// rows from its `offset`, in the list's order, read without a count.
template <class Query>
AskedWindow asked_window(CommandContext const& context, Query const& query)
{
    auto asked = window_of(query);
    if (!asked)
        return std::unexpected("invalid args for command `" + context.args().command_name() + "`: " + asked.error());
    auto const print_part = context.args().template optional<bool>("printPart");
    if (!print_part)
        return std::unexpected(print_part.error());
    if (*asked && print_part->value_or(false)) {
        (*asked)->uncounted = true;
        (*asked)->limit = std::min(*query.limit, kMaxPrintPartRows);
    }
    return asked;
}

// The answer of a list that grows with time: `window(window)` when the
// query gives a `limit`, else `whole()`, the whole list as it always was;
// both as JSON text written straight from the rows. The memory a whole list's
// rows left free goes back to the system once its text is written.
template <class Query, class Whole, class Window>
CommandResult windowed_answer(CommandContext const& context, Query const& query, RejectAs shape,
                              std::optional<FailureLog> const& log, Whole const& whole, Window const& window)
{
    if (auto const asked = TRY(asked_window(context, query)))
        return answer_text(window(*asked), shape, log);
    auto answer = answer_text(whole(), shape, log);
    memory::give_back();
    return answer;
}

// A command over a list that grows with time: it reads the list's query
// record from its arguments and answers `window(pool, query, window)` or
// `whole(pool)` (see `windowed_answer`).
template <records::Record Query, class Whole, class Window>
Command windowed_listing_command(RejectAs shape, std::optional<FailureLog> log, Whole whole, Window window)
{
    return [shape, log = std::move(log), whole = std::move(whole),
            window = std::move(window)](CommandContext const& context) -> CommandResult {
        auto const state = TRY(context.app_state());
        auto const query = TRY(context.args().fields<Query>());
        return windowed_answer(
            context, query, shape, log, [&] { return whole(*state->pool); },
            [&](ListWindow const& asked) { return window(*state->pool, query, asked); });
    };
}

// The same over the rows of one record, named by the argument `key` (a
// supplier's lots, a food's lots): `window(pool, argument, window)` or
// `whole(pool, argument)`.
template <class Arg, records::Record Query, class Whole, class Window>
Command keyed_windowed_listing_command(std::string key, RejectAs shape, std::optional<FailureLog> log, Whole whole,
                                       Window window)
{
    return [key = std::move(key), shape, log = std::move(log), whole = std::move(whole),
            window = std::move(window)](CommandContext const& context) -> CommandResult {
        auto const state = TRY(context.app_state());
        auto const argument = TRY(context.args().required<Arg>(key));
        auto const query = TRY(context.args().fields<Query>());
        return windowed_answer(
            context, query, shape, log, [&] { return whole(*state->pool, argument); },
            [&](ListWindow const& asked) { return window(*state->pool, argument, asked); });
    };
}

// A command that reads the argument `key` and answers what
// `read(pool, argument)` returns; nobody need be logged in.
template <class Arg, class Read>
Command argument_command(std::string key, RejectAs shape, std::optional<FailureLog> log, Read read)
{
    return [key = std::move(key), shape, log = std::move(log),
            read = std::move(read)](CommandContext const& context) -> CommandResult {
        auto const state = TRY(context.app_state());
        auto argument = TRY(context.args().required<Arg>(key));
        return answer(read(*state->pool, std::move(argument)), shape, log);
    };
}

// A command that writes on behalf of the desktop user: it reads the argument
// `key`, then requires a logged-in user, then answers what
// `write(pool, argument, user_id)` returns. The argument is checked before the
// login, so a malformed call is refused the same way whoever is logged in.
template <class Arg, class Write>
Command user_write_command(std::string key, RejectAs shape, std::optional<FailureLog> log, Write write)
{
    return [key = std::move(key), shape, log = std::move(log),
            write = std::move(write)](CommandContext const& context) -> CommandResult {
        auto const state = TRY(context.app_state());
        auto argument = TRY(context.args().required<Arg>(key));
        auto const user_id = TRY(logged_user_id(*state, shape));
        return answer(write(*state->pool, std::move(argument), user_id), shape, log);
    };
}

} // namespace quorbel::commands::detail
