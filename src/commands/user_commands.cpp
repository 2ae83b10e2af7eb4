#include "commands/user_commands.hpp"

#include "commands/service_commands.hpp"
#include "services/user_service.hpp"
#include "state/app_state.hpp"

#include <fmt/format.h>

namespace quorbel::commands {

namespace {

using app::CommandContext;
using app::CommandResult;
using app::RejectAs;

constexpr std::string_view kTarget = "quorbel_lib::commands::user_commands";

CommandResult get_user_by_id(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const id = TRY(context.args().required<std::int64_t>("id"));
    return app::answer(user_service::get_user_by_id(*state->pool, id), RejectAs::Plain,
                       { kTarget, "Failed to load user: " });
}

CommandResult insert_user(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const user = TRY(context.args().required<DbUser>("user"));
    auto const inserted = user_service::insert_user(*state->pool, user);
    if (inserted)
        logging::info(kTarget, "Aggiunto nuovo utente: " + user.nick_name);
    return app::confirm(inserted, "Utente inserito correttamente", RejectAs::Plain,
                        { kTarget, "Insert NEW user failed!: " });
}

CommandResult update_user_data(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const user = TRY(context.args().required<UpdateUserRequest>("user"));
    auto const updated = user_service::update_user_data(*state->pool, user);
    if (updated)
        logging::info(kTarget, fmt::format("Aggiornato utente: {}", user.id));
    return app::confirm(updated, "Dati utente aggiornati correttamente", RejectAs::Plain,
                        { kTarget, "Update user failed!: " });
}

CommandResult login(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const nick = TRY(context.args().required<std::string>("nick"));
    auto const password = TRY(context.args().required<std::string>("password"));
    auto user = user_service::login(*state->pool, nick, password);
    if (user)
        state->current_user.set(*user);
    auto const failure_prefix = fmt::format("Login failed for '{}': ", nick);
    return app::answer(std::move(user), RejectAs::Plain, { kTarget, failure_prefix, app::LogLevel::Warn });
}

CommandResult get_logged_user(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    if (auto user = state->current_user.get())
        return records::to_json(*user);
    logging::warn(kTarget, "È stato richiesto l'utente loggato, ma non c'è nessun utente in sessione");
    return std::unexpected(app::rejection(RejectAs::Plain, "Nessun utente loggato"));
}

} // namespace

void register_user_commands(app::CommandTable& table)
{
    table.add("get_users",
              app::listing_command(RejectAs::Plain, { kTarget, "Failed to load users: " }, user_service::get_users));
    table.add("get_user_by_id", get_user_by_id);
    table.add("insert_user", insert_user);
    table.add("update_user_data", update_user_data);
    table.add("login", login);
    table.add("get_logged_user", get_logged_user);
}

} // namespace quorbel::commands
