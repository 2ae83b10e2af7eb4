#include "app/setup.hpp"

#include "app/application_config.hpp"
#include "app/open_database.hpp"
#include "app/route_table.hpp"
#include "app/user_alerts.hpp"
#include "commands/i18n.hpp"
#include "ground/logging.hpp"
#include "repositories/configuration_repository.hpp"
#include "services/configuration_service.hpp"
#include "services/database_backup_service.hpp"
#include "updater/updater.hpp"

#include <boost/asio/post.hpp>

namespace quorbel::app {

namespace {

using configuration_service::kLanAutostartKey;
constexpr std::string_view kLastBackupPathKey = "last_db_backup_path";

void lan_autostart_task(commands::Application& application)
{
    auto const state = application.app_state();
    if (!state)
        return;
    auto const started = lan_server::start(lan_server_host(application), *state, lan_server::kDefaultPort);
    if (started)
        return;
    logging::warn(kLibTarget, "Autostart Accesso LAN negato: " + started.error());
    state->lan_autostart_error.set(started.error());
    // The setting stays as the user chose it: a cause that passes (the port
    // taken for a while, no network yet) must not turn the server off for
    // good, nor for another program sharing the file.
}

// An update cut short (a power cut, the program killed) leaves its staging
// folder beside the install tree; removing it may take a while, so it runs
// beside the start.
void spawn_leftover_update_removal(commands::Application& application)
{
    auto const install_dir = application.shell().install_dir();
    if (!install_dir)
        return;
    boost::asio::post(application.runtime(), [dir = *install_dir] { updater::remove_interrupted_updates(dir); });
}

// A backup cut short leaves its staged copy in the folder it was going to,
// which is known only as the folder of the last backup.
void remove_stale_backup_copies(db::Pool& pool, std::filesystem::file_time_type started)
{
    auto connection = pool.acquire();
    if (!connection)
        return;
    auto const last = configuration_repository::get_value(**connection, kLastBackupPathKey);
    if (!last || !*last || (*last)->empty())
        return;
    remove_stale_staged_copies(std::filesystem::path(**last).parent_path(),
                               database_backup_service::is_backup_file_name, started);
}

// After setup, so that the alert speaks the desktop language.
void tell_what_the_opening_found(commands::Application& application, StartFindings const& findings)
{
    auto const database = application.app_state()->pool->database_path();
    if (!findings.moved_aside.empty()) {
        std::string moved;
        for (auto const& aside : findings.moved_aside)
            moved += (moved.empty() ? "" : ", ") + debug_quoted(aside.string());
        alert_user(application, "database-log-moved",
                   { { "path", debug_quoted(database.string()) }, { "moved", moved } });
    }
    if (auto const& unread = findings.unread) {
        alert_user(application, "database-log-unread",
                   { { "path", debug_quoted(database.string()) },
                     { "copy", debug_quoted(unread->kept_copy.string()) },
                     { "replayed", std::to_string(unread->replayed_commits) },
                     { "frames", std::to_string(unread->unread_frames) },
                     { "commits", std::to_string(unread->unread_commits) },
                     { "last", unread->last_audit_time.empty() ? "-" : unread->last_audit_time } });
    }
    if (findings.whole_file_check == db::opening::WholeFileCheck::Skipped)
        spawn_integrity_check(application, database);
}

} // namespace

std::string read_lan_autostart(db::Pool& pool)
{
    auto connection = pool.acquire();
    if (!connection)
        return {};
    auto value = configuration_repository::get_value(**connection, kLanAutostartKey);
    return value && *value ? std::move(**value) : std::string();
}

lan_server::Host lan_server_host(commands::Application& application)
{
    return { application.shell(), application.runtime().get_executor(), build_router };
}

void spawn_lan_autostart(commands::Application& application)
{
    boost::asio::post(application.runtime(), [&application] { lan_autostart_task(application); });
}

std::expected<void, std::string> setup(commands::Application& application, db::PoolSettings pool_settings)
{
    if (auto begun = begin_setup(application); !begun)
        return begun;
    return finish_setup(application, pool_settings);
}

std::expected<void, std::string> begin_setup(commands::Application& application)
{
    logging::info(kLibTarget, "STARTING... ------------------- ...STARTING");
    return application.shell().set_window_title("main", main_window_title());
}

std::expected<void, std::string> finish_setup(commands::Application& application, db::PoolSettings pool_settings)
{
    auto const started = std::filesystem::file_time_type::clock::now();
    StartFindings findings;
    auto state = init_db(application.shell(), pool_settings, &findings);
    if (!state)
        return std::unexpected(state.error());
    application.manage(*state);
    auto const pool = application.app_state()->pool;
    watch_for_damage(application, pool->database_path());
    // Before the LAN door opens, so that its first search already reads the
    // desktop language.
    auto language = configuration_service::get_desktop_language(*pool, application.shell().system_locale_name());
    commands::follow_language_in_searches(application, language);
    if (read_lan_autostart(*pool) == "1")
        spawn_lan_autostart(application);
    application.manage(std::make_shared<I18nState>(I18nData { .locale = language, .translations = {} }));
    application.shell().set_page_language(language);
    logging::info(kLibTarget, "Setup completato correttamente! Lingua desktop: " + language);
    tell_what_the_opening_found(application, findings);
    remove_stale_backup_copies(*pool, started);
    spawn_leftover_update_removal(application);
    return {};
}

void on_exit(commands::Application& application)
{
    logging::info(kLibTarget, "Chiusura applicazione: chiusura del pool SQLite (checkpoint WAL)...");
    if (auto state = application.app_state()) {
        state->search_making.stop();
        state->pool->close();
    }
    logging::info(kLibTarget, "Pool SQLite chiuso correttamente (file -wal/-shm rilasciati).");
}

} // namespace quorbel::app
