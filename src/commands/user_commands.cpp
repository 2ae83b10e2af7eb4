#include "commands/user_commands.hpp"

#include "commands/domain_commands.hpp"
#include "services/user_service.hpp"

#include <fmt/format.h>

#include <chrono>

namespace quorbel::commands {

namespace {

constexpr CommandDomain kDomain { RejectAs::Plain, "quorbel_lib::commands::user_commands", kFailedToLoadSubject };

CommandResult get_user_by_id(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const id = TRY(context.args().required<std::int64_t>("id"));
    return answer(user_service::get_user_by_id(*state->pool, id), kDomain.logging_as("Failed to load user: "),
                  context.name());
}

CommandResult insert_user(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const user = TRY(context.args().required<DbUser>("user"));
    auto const inserted = user_service::insert_user(*state->pool, user);
    if (inserted)
        logging::info(kDomain.target, "Aggiunto nuovo utente: " + user.nick_name);
    return confirm(inserted, "Utente inserito correttamente", kDomain.logging_as("Insert NEW user failed!: "),
                   context.name());
}

CommandResult update_user_data(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const user = TRY(context.args().required<UpdateUserRequest>("user"));
    auto const updated = user_service::update_user_data(*state->pool, user, state->current_user.get());
    if (updated)
        logging::info(kDomain.target, fmt::format("Aggiornato utente: {}", user.id));
    return confirm(updated, "Dati utente aggiornati correttamente", kDomain.logging_as("Update user failed!: "),
                   context.name());
}

// A refused log-in is a warning that names the user by id when the nick named
// one, and nothing that was typed: a password typed as the nick would
// otherwise land in the log.
CommandResult logged_in(AppState& state, user_service::LoginAttempt attempt)
{
    if (attempt.user)
        state.current_user.set(*attempt.user);
    auto prefix = attempt.user_id ? fmt::format("Login failed for user {}: ", *attempt.user_id) : "Login failed: ";
    FailureLog const failure { kDomain.target, std::move(prefix), LogLevel::Warn };
    return answer(std::move(attempt.user), kDomain.shape, failure);
}

// The bytes of the texts a held log-in keeps while it waits.
std::size_t typed_bytes(CommandArgs const& args)
{
    std::size_t bytes = 0;
    for (auto const key : { "nick", "password", "new_password" }) {
        if (auto const text = args.optional<std::string>(key); text && *text)
            bytes += (*text)->size();
    }
    return bytes;
}

// Counts a log-in as it arrives; its check waits for the user's turn, unless
// the throttle refuses to queue it. A call without a state or a nick runs at
// once, to be refused by the command.
std::expected<std::chrono::steady_clock::duration, Json> login_turn(CommandContext const& context)
{
    auto const state = context.app_state();
    auto const nick = context.args().required<std::string>("nick");
    if (!state || !nick)
        return std::chrono::steady_clock::duration::zero();
    auto const turn = user_service::start_login(*(*state)->pool, (*state)->login_attempts, *nick,
                                                typed_bytes(context.args()));
    if (turn)
        return *turn;
    log_failure({ kDomain.target, "Login failed: ", LogLevel::Warn }, turn.error());
    return std::unexpected(rejection(kDomain.shape, error_message(turn.error())));
}

CommandResult login(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const nick = TRY(context.args().required<std::string>("nick"));
    auto const password = TRY(context.args().required<std::string>("password"));
    return logged_in(*state, user_service::login(*state->pool, state->login_attempts, nick, password));
}

// The first log-in with the built-in password, which chooses another.
CommandResult login_with_new_password(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const nick = TRY(context.args().required<std::string>("nick"));
    auto const password = TRY(context.args().required<std::string>("password"));
    auto const new_password = TRY(context.args().required<std::string>("new_password"));
    return logged_in(
        *state,
        user_service::login_with_new_password(*state->pool, state->login_attempts, nick, password, new_password));
}

CommandResult get_logged_user(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    if (auto user = state->current_user.get())
        return answer_value(*user);
    logging::warn(kDomain.target, "È stato richiesto l'utente loggato, ma non c'è nessun utente in sessione");
    return kDomain.rejected("Nessun utente loggato");
}

} // namespace

void register_user_commands(CommandTable& table)
{
    DomainCommands commands(table, kDomain);
    commands.listing("get_users", user_service::get_users);
    commands.add("get_user_by_id", get_user_by_id);
    commands.add("insert_user", insert_user);
    commands.add("update_user_data", update_user_data);
    table.add_held("login", kDomain.shape, login_turn, login);
    table.add_held("login_with_new_password", kDomain.shape, login_turn, login_with_new_password);
    commands.add("get_logged_user", get_logged_user);
}

} // namespace quorbel::commands
