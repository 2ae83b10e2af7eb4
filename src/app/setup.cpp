#include "app/setup.hpp"

#include "app/application_config.hpp"
#include "app/logging.hpp"
#include "db/connection.hpp"
#include "repositories/configuration_repository.hpp"
#include "services/configuration_service.hpp"

namespace quorbel::app {

std::string read_lan_autostart(db::Pool& pool)
{
    auto connection = pool.acquire();
    if (!connection)
        return {};
    auto value = configuration_repository::get_value(**connection, "lan_server_autostart");
    return value && *value ? std::move(**value) : std::string();
}

// FIXME: The LAN access server is not part of this build yet, so there is
// nothing to start; the setting is left as the user chose it.
void spawn_lan_autostart(Application&) { }

std::expected<void, std::string> setup(Application& application, db::PoolSettings pool_settings)
{
    logging::info(kLibTarget, "STARTING... ------------------- ...STARTING");
    if (auto titled = application.shell().set_window_title("main", main_window_title()); !titled)
        return titled;
    auto state = db::connection::init_db(application.shell(), pool_settings);
    if (!state)
        return std::unexpected(state.error());
    application.manage(*state);
    if (read_lan_autostart(*application.app_state()->pool) == "1")
        spawn_lan_autostart(application);
    auto const pool = application.app_state()->pool;
    auto language = configuration_service::get_desktop_language(*pool, application.shell().system_locale_name());
    application.manage(std::make_shared<I18nState>(I18nData { .locale = language, .translations = {} }));
    logging::info(kLibTarget, "Setup completato correttamente! Lingua desktop: " + language);
    return {};
}

void on_exit(Application& application)
{
    logging::info(kLibTarget, "Chiusura applicazione: chiusura del pool SQLite (checkpoint WAL)...");
    if (auto state = application.app_state())
        state->pool->close();
    logging::info(kLibTarget, "Pool SQLite chiuso correttamente (file -wal/-shm rilasciati).");
}

} // namespace quorbel::app
