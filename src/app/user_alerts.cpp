/*
 * Tells the desktop user about trouble with the database, in their own language. An alert's key is
 * looked up in the translation tables, its placeholders are filled in and the shell shows the
 * result. Damage travels through the pool's alarm: the background check raises it and the listener
 * logs it and shows the alert. The listener must therefore be registered before the check starts,
 * as `finish_setup` does.
 */
#include "app/user_alerts.hpp"

#include "app/setup.hpp"
#include "db/database_file.hpp"
#include "ground/logging.hpp"
#include "services/translation_service.hpp"

#include <boost/asio/post.hpp>
#include <fmt/format.h>

#include <chrono>

namespace quorbel::app {

namespace {

constexpr std::string_view kFallbackLanguage = "it";

// During start-up the language state is not registered until late in `finish_setup`; an alert
// shown before that uses the fallback.
std::string desktop_language(commands::Application const& application)
{
    auto const i18n = application.i18n_state();
    return i18n ? i18n->with([](I18nData const& data) { return data.locale; }) : std::string(kFallbackLanguage);
}

// The text of `key` in `language`, else in Italian, else the key itself.
std::string translated(TranslationTable const& table, std::string const& language, std::string const& key)
{
    // If the language is "en" and lacks the key, "it" is tried next; a missing table is passed
    // over like a missing key.
    for (auto const& code : { language, std::string(kFallbackLanguage) }) {
        if (auto const texts = table.find(code); texts != table.end()) {
            if (auto const text = texts->second.find(key); text != texts->second.end())
                return text->second;
        }
    }
    return key;
}

std::string with_values(std::string text, AlertValues const& values)
{
    for (auto const& [name, value] : values) {
        // Doubled braces are literal in a format string, so the name "path" gives "{path}".
        auto const placeholder = fmt::format("{{{}}}", name);
        // The search resumes after the inserted value, so a value that contains its own
        // placeholder is not expanded again without end.
        for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size()))
            text.replace(at, placeholder.size(), value);
    }
    return text;
}

} // namespace

void alert_user(commands::Application& application, std::string_view key, AlertValues const& values)
{
    auto& shell = application.shell();
    TranslationTable table;
    // Unreadable translations do not stop the alert: the table stays empty and the user sees the
    // bare keys.
    if (auto const resources = shell.resource_dir()) {
        if (auto read = translation_service::read_locale_dir(translation_service::resolve_locales_dir(*resources)))
            table = std::move(*read);
    }
    auto const language = desktop_language(application);
    shell.alert(translated(table, language, std::string(key) + "-title"),
                with_values(translated(table, language, std::string(key)), values));
}

// Needs the database state already registered with the application; without it no listener is set.
void watch_for_damage(commands::Application& application, std::filesystem::path const& database_path)
{
    auto const state = application.app_state();
    if (!state)
        return;
    // The path is copied into the listener, but the application is held by reference and must
    // outlive it.
    state->pool->damage_alarm().listen([&application, database_path](std::string const& detail) {
        auto const quoted = debug_quoted(database_path.string());
        logging::error(kLibTarget, fmt::format("Database {} danneggiato ({}): modifiche sospese", quoted, detail));
        alert_user(application, "database-damaged", { { "path", quoted }, { "detail", detail } });
    });
}

void spawn_integrity_check(commands::Application& application, std::filesystem::path const& database_path)
{
    boost::asio::post(application.runtime(), [&application, database_path] {
        auto const state = application.app_state();
        if (!state)
            return;
        // The connection stays lent out for the whole walk. If none can be had, the check ends
        // with no verdict and no log line.
        auto connection = state->pool->acquire();
        if (!connection)
            return;
        auto const started = std::chrono::steady_clock::now();
        auto const verdict = db::database_file::quick_check(**connection);
        auto const took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now()
                                                                                - started);
        logging::info(kLibTarget,
                      fmt::format("Controllo di integrità in background: {} ({} ms)",
                                  verdict ? std::string("ok") : verdict.error(), took.count()));
        // Raising the alarm, rather than alerting here, sends this damage through the same
        // listener as damage found elsewhere.
        if (!verdict)
            state->pool->damage_alarm().raise(verdict.error());
    });
}

} // namespace quorbel::app
