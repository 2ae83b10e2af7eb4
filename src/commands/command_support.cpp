/*
 * Turns command outcomes into what the page receives and what the log records. A failed service
 * result takes its prefix from the domain's failure_log, is written by log_failure and is wrapped
 * by rejection in the domain's shape; settled_call_text then encodes either outcome as one JSON
 * envelope. The context accessors hand out the registered states, or a refusal text while there is
 * none.
 */
#include "commands/command_support.hpp"

#include "commands/application.hpp"
#include "state/app_state.hpp"

#include <fmt/format.h>

namespace quorbel::commands {

Json rejection(RejectAs shape, std::string text)
{
    if (shape == RejectAs::MessageObject)
        return Json { { "message", std::move(text) } };
    return Json(std::move(text));
}

namespace {

// What a command's name is about: the name without its leading verb.
std::string_view subject_of(std::string_view name)
{
    // Only the first underscore ends the verb: `insert_owner_company` gives "owner_company". A
    // name without an underscore is its own subject.
    auto const verb_end = name.find('_');
    return verb_end == std::string_view::npos ? name : name.substr(verb_end + 1);
}

} // namespace

std::string settled_call_text(CommandResult result)
{
    // The prefix leaves the object open, so both paths below must append the closing brace.
    constexpr std::string_view resolved = R"({"ok":true,"value":)";
    if (result) {
        if (auto* ready = std::get_if<JsonText>(&*result)) {
            // Put around the text in place: a long list's text is not copied
            // when its buffer has room for the envelope.
            auto text = std::move(*ready).take();
            text.insert(0, resolved);
            text += '}';
            return text;
        }
    }
    std::string out { result ? resolved : std::string_view(R"({"ok":false,"error":)") };
    records::append_json(out, result ? std::get<Json>(*result) : result.error());
    out += '}';
    return out;
}

std::optional<FailureLog> CommandDomain::failure_log(std::string_view name) const
{
    if (failure_pattern.empty())
        return std::nullopt;
    // fmt ignores arguments a pattern does not use, so fixed texts work here too. "Errore in
    // {0}(): " with `get_companies` becomes "Errore in get_companies(): ".
    return FailureLog { target, fmt::format(fmt::runtime(failure_pattern), name, subject_of(name)) };
}

std::unexpected<Json> CommandDomain::rejected(std::string text) const
{
    return std::unexpected(rejection(shape, std::move(text)));
}

void log_failure(FailureLog const& log, AppError const& error)
{
    auto const line = fmt::format("{}{}", log.prefix, error.debug());
    if (log.level == LogLevel::Warn)
        logging::warn(log.target, line);
    else
        logging::error(log.target, line);
}

CommandResult confirm(Result<void> const& result, std::string_view text, CommandDomain const& domain,
                      std::string_view name)
{
    if (result)
        return Json(text);
    // Only a failure gets here; passing it on as a fresh Result<void> reuses the logging and the
    // rejection shape of `answer`.
    return answer(Result<void>(std::unexpected(result.error())), domain, name);
}

namespace {

template <class State>
std::expected<std::shared_ptr<State>, std::string> registered(std::shared_ptr<State> state, std::string const& command)
{
    if (state)
        return state;
    return std::unexpected(fmt::format("state not managed for field `state` on command `{}`", command));
}

} // namespace

std::expected<std::int64_t, Json> logged_user_id(AppState const& state, RejectAs shape)
{
    auto id = app_state::current_user_id(state);
    if (!id)
        return std::unexpected(rejection(shape, std::move(id).error()));
    return *id;
}

std::expected<std::shared_ptr<AppState>, std::string> CommandContext::app_state() const
{
    return registered(m_application.app_state(), name());
}

std::expected<std::shared_ptr<I18nState>, std::string> CommandContext::i18n_state() const
{
    return registered(m_application.i18n_state(), name());
}

} // namespace quorbel::commands
