#include "app/open_database.hpp"

#include "db/connection.hpp"
#include "db/database_file.hpp"
#include "db/opening.hpp"
#include "ground/folder_lock.hpp"
#include "ground/logging.hpp"
#include "ground/private_files.hpp"
#include "services/list_search_service.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace quorbel::app {

namespace {

constexpr std::string_view kTarget = "quorbel_lib";

std::string quoted_path(std::filesystem::path const& path) { return debug_quoted(path.string()); }

using db::database_file::Found;

// An empty file holds no data, so it is replaced like a missing one.
std::expected<void, std::string> create_from_template(Shell const& shell, std::filesystem::path const& database_path,
                                                      Found found)
{
    if (found == Found::Empty)
        logging::info(kTarget, "Il database è vuoto: lo ricreo dal modello " + quoted_path(database_path));
    else
        logging::info(kTarget,
                      "PATH destinazione database NON ESISTE. Creo cartella e file DB " + quoted_path(database_path));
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

bool is_database_name(std::string_view name) { return name == db::connection::kDatabaseFileName; }

// One program per data folder: a second one would judge the first's log as
// a leftover, and its LAN autostart would meet the first's port. Where the
// file system takes no lock, the start goes on unguarded.
std::expected<void, std::string> lock_data_folder(std::filesystem::path const& data_dir)
{
    if (auto made = private_files::make_private_directory(data_dir); !made)
        return std::unexpected(made.error());
    auto const held = folder_lock::hold_for_process(data_dir);
    if (held)
        return {};
    if (held.error() == folder_lock::Refusal::Held)
        return std::unexpected(fmt::format("Quorbel è già in esecuzione con la cartella dei dati {}: usare la "
                                           "finestra già aperta.",
                                           quoted_path(data_dir)));
    logging::warn(
        kTarget,
        fmt::format("Impossibile bloccare la cartella dei dati {}: {}", quoted_path(data_dir), std::strerror(errno)));
    return {};
}

void log_what_the_log_check_did(db::database_file::SettledLog const& settled)
{
    for (auto const& aside : settled.moved_aside)
        logging::warn(kTarget, "Registro che non appartiene al database spostato in " + quoted_path(aside));
    if (auto const& unread = settled.unread)
        logging::warn(kTarget,
                      fmt::format("Registro del database danneggiato o interrotto: applicate {} modifiche, "
                                  "non lette {} pagine ({} modifiche complete) dopo l'ultima registrazione "
                                  "del {}; copia del registro conservata in {}",
                                  unread->replayed_commits, unread->unread_frames, unread->unread_commits,
                                  unread->last_audit_time, quoted_path(unread->kept_copy)));
}

} // namespace

void remove_stale_staged_copies(std::filesystem::path const& folder,
                                std::function<bool(std::string_view)> const& staged_for,
                                std::filesystem::file_time_type started)
{
    for (auto const& gone : db::database_file::remove_stale_staged_copies(folder, staged_for, started))
        logging::info(kTarget, "Copia provvisoria di un'operazione interrotta rimossa: " + quoted_path(gone));
}

std::expected<std::shared_ptr<AppState>, std::string> init_db(Shell const& shell, db::PoolSettings settings,
                                                              StartFindings* findings)
{
    auto const started = std::filesystem::file_time_type::clock::now();
    auto const data_dir = shell.app_data_dir();
    if (!data_dir)
        return std::unexpected("Impossibile ottenere data dir: " + data_dir.error());
    logging::info(kTarget, "Directory dati: " + quoted_path(*data_dir));
    auto const database_path = *data_dir / db::connection::kDatabaseFileName;
    logging::info(kTarget, "PATH destinazione database: " + quoted_path(database_path));

    auto const found = db::database_file::inspect(database_path);
    if (!found)
        return std::unexpected(found.error());
    if (auto locked = lock_data_folder(*data_dir); !locked)
        return std::unexpected(locked.error());
    remove_stale_staged_copies(*data_dir, is_database_name, started);
    if (*found != Found::File) {
        if (auto created = create_from_template(shell, database_path, *found); !created)
            return std::unexpected(created.error());
    }
    auto const settled = db::database_file::settle_leftover_log(database_path);
    if (!settled)
        return std::unexpected(settled.error());
    log_what_the_log_check_did(*settled);
    db::database_file::keep_files_private(database_path);

    auto const url = fmt::format("{}{}", db::connection::kUrlScheme, database_path.string());
    logging::info(kTarget, "database_url: " + url);
    auto pool = db::connection::create_pool(url, settings);
    if (!pool)
        return std::unexpected(db::database_file::open_failure_text(database_path, pool.error()));
    auto const ready = db::opening::make_ready(**pool, database_path);
    if (!ready)
        return std::unexpected(ready.error());
    auto state = std::make_shared<AppState>(std::move(*pool));
    // Begun with the file's upgrade, so that a start of an up-to-date file
    // writes nothing before its check: a file lacking them gets them in the
    // forms in force, which the desktop language then sets. They are made in
    // the background, and an interrupted making begins again here.
    if (auto const kept = list_search_service::begin_keeping_search_indexes(*state->pool, state->search_making,
                                                                            db::KeptWhen::missing);
        !kept)
        return std::unexpected(kept.error().description());
    // The walk that judged the log went through the file as it now opens:
    // it stands for the one the start skipped.
    auto const whole_file_check = settled->walked_whole ? db::opening::WholeFileCheck::Done : *ready;
    if (findings)
        *findings = { .moved_aside = settled->moved_aside,
                      .unread = settled->unread,
                      .whole_file_check = whole_file_check };
    return state;
}

} // namespace quorbel::app
