#include "app/open_database.hpp"

#include "db/connection.hpp"
#include "db/database_file.hpp"
#include "db/migrations.hpp"
#include "ground/logging.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace quorbel::app {

namespace {

constexpr std::string_view kTarget = "quorbel_lib";

std::string quoted_path(std::filesystem::path const& path) { return debug_quoted(path.string()); }

using db::database_file::Found;

// An empty file holds no data, so it is replaced like a missing one.
std::expected<void, std::string> create_from_template(Shell const& shell, std::filesystem::path const& database_path, Found found)
{
    if (found == Found::Empty)
        logging::info(kTarget, "Il database è vuoto: lo ricreo dal modello " + quoted_path(database_path));
    else
        logging::info(kTarget, "PATH destinazione database NON ESISTE. Creo cartella e file DB " + quoted_path(database_path));
    auto const resources = shell.resource_dir();
    if (!resources)
        return std::unexpected("Impossibile risolvere resource DB: " + resources.error());
    auto const template_path = *resources / db::connection::kTemplateResource;
    std::fputs(fmt::format("resource_path: {}\n", quoted_path(template_path)).c_str(), stdout);
    std::fflush(stdout);
    auto const moved = db::database_file::move_aside_companions(database_path);
    if (!moved)
        return std::unexpected(moved.error());
    for (auto const& aside : *moved)
        logging::warn(kTarget, "File rimasto accanto al database spostato in " + quoted_path(aside));

    std::error_code ec;
    std::filesystem::create_directories(database_path.parent_path(), ec);
    if (ec)
        return std::unexpected(ec.message());
    std::filesystem::copy_file(template_path, database_path, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
        // A partial copy must not pass for a database at the next start.
        std::error_code ignored;
        std::filesystem::remove(database_path, ignored);
        return std::unexpected(ec.message());
    }
    logging::info(kTarget, "Creata cartella di destinazione e copiato database VUOTO " + quoted_path(database_path));
    return {};
}

// Marking, migrating and switching the journal write: a damaged file, or one
// that is not ours, must leave here untouched. A file that the start leaves
// as it is skips the walk through the whole file, which takes seconds on a
// database of some years.
std::expected<void, std::string> check_before_migrating(db::Pool& pool, std::filesystem::path const& database_path)
{
    auto connection = pool.acquire();
    if (!connection)
        return std::unexpected(connection.error().description());
    auto const unchanged = db::database_file::opens_unchanged(**connection, database_path);
    if (!unchanged)
        return std::unexpected(unchanged.error());
    if (*unchanged) {
        logging::info(kTarget, "Database già aggiornato: avvio senza il controllo di integrità completo");
        return {};
    }
    logging::info(kTarget, "Il database sarà aggiornato: controllo di integrità completo prima di modificarlo");
    if (auto intact = db::database_file::check_intact(**connection, database_path); !intact)
        return intact;
    if (auto ours = db::database_file::check_ours(**connection, database_path); !ours)
        return ours;
    if (auto marked = db::database_file::mark_ours(**connection); !marked)
        return std::unexpected(marked.error().description());
    return {};
}

// Files made from older templates, and restored backups, come in rollback
// journal mode; they change mode once, here.
std::expected<void, std::string> use_write_ahead_log(db::Pool& pool)
{
    auto connection = pool.acquire();
    if (!connection)
        return std::unexpected(connection.error().description());
    auto const switched = db::database_file::use_write_ahead_log(**connection);
    if (!switched)
        return std::unexpected(switched.error().description());
    if (!*switched)
        logging::warn(kTarget, "Il file system non consente il registro WAL: il database resta nel modo di journal attuale");
    return {};
}

} // namespace

std::expected<std::shared_ptr<AppState>, std::string> init_db(Shell const& shell, db::PoolSettings settings)
{
    auto const data_dir = shell.app_data_dir();
    if (!data_dir)
        return std::unexpected("Impossibile ottenere data dir: " + data_dir.error());
    logging::info(kTarget, "Directory dati: " + quoted_path(*data_dir));
    auto const database_path = *data_dir / db::connection::kDatabaseFileName;
    logging::info(kTarget, "PATH destinazione database: " + quoted_path(database_path));

    auto const found = db::database_file::inspect(database_path);
    if (!found)
        return std::unexpected(found.error());
    if (*found != Found::File) {
        if (auto created = create_from_template(shell, database_path, *found); !created)
            return std::unexpected(created.error());
    }

    auto const url = fmt::format("{}{}", db::connection::kUrlScheme, database_path.string());
    logging::info(kTarget, "database_url: " + url);
    auto pool = db::connection::create_pool(url, settings);
    if (!pool)
        return std::unexpected(db::database_file::open_failure_text(database_path, pool.error()));
    if (auto checked = check_before_migrating(**pool, database_path); !checked)
        return std::unexpected(checked.error());
    if (auto switched = use_write_ahead_log(**pool); !switched)
        return std::unexpected(switched.error());
    if (auto migrated = db::migrations::run_migrations(**pool); !migrated)
        return std::unexpected(migrated.error().description());
    return std::make_shared<AppState>(std::move(*pool));
}

} // namespace quorbel::app
