#pragma once

#include "commands/command_args.hpp"
#include "ground/errors.hpp"
#include "ground/logging.hpp"
#include "records/record.hpp"
#include "records/row_stream.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace quorbel {
struct AppState;
struct I18nData;
template <class T>
class Guarded;
using I18nState = Guarded<I18nData>;
} // namespace quorbel

namespace quorbel::commands {

class Application;

using Json = nlohmann::ordered_json;

// JSON text written straight from a service's records. Long lists answer in
// it, so their rows never become a document; the shells hand it to the page
// as it is.
class JsonText {
public:
    explicit JsonText(std::string text)
        : m_text(std::move(text))
    {
    }

    std::string const& text() const& { return m_text; }
    std::string take() && { return std::move(m_text); }
    bool operator==(JsonText const&) const = default;

private:
    std::string m_text;
};

// What resolves a page's call: a JSON value, or the JSON text of one.
using Answer = std::variant<Json, JsonText>;

// A command either resolves the page's call with a value or rejects it with
// one: a plain string, or an object whose only key "message" holds the text.
using CommandResult = std::expected<Answer, Json>;

// The text a shell hands the page for a settled call,
// {"ok":true,"value":…} or {"ok":false,"error":…}, compact and with invalid
// UTF-8 replaced. An answer's ready text is put in as it is.
std::string settled_call_text(CommandResult result);

enum class RejectAs {
    Plain,
    MessageObject,
};

Json rejection(RejectAs shape, std::string text);

enum class LogLevel {
    Warn,
    Error,
};

// The log line a command writes when its work fails: prefix + the error's
// debug form, under the command module's target.
struct FailureLog {
    std::string_view target;
    std::string prefix;
    LogLevel level { LogLevel::Error };
};

// The prefixes most commands log their failures under. A pattern is filled
// with the command's own name ({0}) and with what the name is about, the name
// without its leading verb ({1}: "audit_logs" for `get_audit_logs`).
inline constexpr std::string_view kCommandError = "{0} error: ";
inline constexpr std::string_view kFailedTo = "Failed to {0}: ";
inline constexpr std::string_view kFailedToLoad = "Failed to load {0}: ";
inline constexpr std::string_view kFailedToLoadSubject = "Failed to load {1}: ";

// What the commands of one domain share, declared once where the domain
// registers them: the shape their own failures are rejected in, the log
// target of their module and the prefix pattern of their failure lines (none:
// they log nothing themselves). The bridge's argument refusals are plain
// texts in every domain, whatever its shape.
struct CommandDomain {
    RejectAs shape;
    std::string_view target {};
    std::string_view failure_pattern {};

    // The failure log of the command `name`, none when the domain's commands
    // log nothing.
    std::optional<FailureLog> failure_log(std::string_view name) const;
    // The same domain for a command whose failure line is worded otherwise:
    // another pattern, or a fixed text without placeholders.
    constexpr CommandDomain logging_as(std::string_view pattern) const { return { shape, target, pattern }; }
    // A rejection of `text` in the domain's shape.
    std::unexpected<Json> rejected(std::string text) const;
};

void log_failure(FailureLog const& log, AppError const& error);

// A value as the answer to a page's call: records as their JSON text,
// written straight from them.
template <class T>
Answer answer_value(T const& value)
{
    if constexpr (std::is_same_v<T, Json>)
        return value;
    else if constexpr (std::is_constructible_v<Json, T const&> && !std::is_class_v<T>)
        return Json(value);
    else if constexpr (std::is_same_v<T, std::string>)
        return Json(value);
    else {
        std::string text;
        records::append_json(text, value);
        return JsonText(std::move(text));
    }
}

// Turns a service result into the command's answer: the value as JSON (null
// for nothing), or the error rejected with its page text. For commands whose
// failures are logged by their service, or not at all.
template <class T>
CommandResult answer(Result<T> result, RejectAs shape)
{
    if (!result)
        return std::unexpected(rejection(shape, error_message(result.error())));
    if constexpr (std::is_void_v<T>)
        return Json(nullptr);
    else
        return answer_value(*result);
}

// The same, logging a failure first when a log is given.
template <class T>
CommandResult answer(Result<T> result, RejectAs shape, std::optional<FailureLog> const& log)
{
    if (!result && log)
        log_failure(*log, result.error());
    return answer(std::move(result), shape);
}

// The same with the value answered as JSON text written straight from it:
// for lists, whose rows then never become a document.
template <class T>
CommandResult answer_text(Result<T> result, RejectAs shape, std::optional<FailureLog> const& log)
{
    if (!result)
        return answer(std::move(result), shape, log);
    return JsonText(records::json_text(std::move(*result)));
}

// The same for a list read row by row: its text is written while the
// statement steps.
template <class T>
CommandResult answer_text(records::RowStream<T> const& rows, RejectAs shape, std::optional<FailureLog> const& log)
{
    auto text = records::json_text(rows);
    if (!text)
        return answer(std::move(text), shape, log);
    return JsonText(std::move(*text));
}

// A command's own result in its domain's frame, logged under the command's
// name.
template <class T>
CommandResult answer(Result<T> result, CommandDomain const& domain, std::string_view name)
{
    return answer(std::move(result), domain.shape, domain.failure_log(name));
}

// For commands that answer a fixed confirmation text on success.
CommandResult confirm(Result<void> const& result, std::string_view text, CommandDomain const& domain,
                      std::string_view name);

class CommandContext {
public:
    CommandContext(Application& application, CommandArgs arguments)
        : m_application(application)
        , m_arguments(std::move(arguments))
    {
    }

    Application& application() const { return m_application; }
    CommandArgs const& args() const { return m_arguments; }
    std::string const& name() const { return m_arguments.command_name(); }

    // The registered shared state, or the bridge's plain refusal.
    std::expected<std::shared_ptr<AppState>, std::string> app_state() const;
    std::expected<std::shared_ptr<I18nState>, std::string> i18n_state() const;

private:
    Application& m_application;
    CommandArgs m_arguments;
};

using Command = std::function<CommandResult(CommandContext const&)>;

// The id of the user logged in at the desktop, or the rejection "Nessun
// utente autenticato" in the command's shape.
std::expected<std::int64_t, Json> logged_user_id(AppState const& state, RejectAs shape);

} // namespace quorbel::commands
