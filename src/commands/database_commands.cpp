#include "commands/database_commands.hpp"

#include "commands/application.hpp"
#include "commands/domain_commands.hpp"
#include "db/connection.hpp"
#include "db/database_file.hpp"
#include "db/opening.hpp"
#include "ground/logging.hpp"
#include "ground/clock.hpp"
#include "services/database_backup_service.hpp"
#include "services/list_search_service.hpp"
#include "state/app_state.hpp"

namespace quorbel::commands {

namespace {

namespace backup = database_backup_service;

constexpr CommandDomain kDomain { RejectAs::Plain };
constexpr std::string_view kTarget = "quorbel_lib::commands::database_commands";

// No making of the search texts outlives the file it writes.
void close_database(AppState& state)
{
    state.search_making.stop();
    state.pool->close();
}

// Lets the database file be replaced: every holder of the pool, the LAN
// server included, loses the database until the program starts again.
CommandResult close_db_pool(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    close_database(*state);
    return Json("Pool SQLite chiuso correttamente.");
}

// A snapshot rather than a copy of the file: a copy taken while a commit
// writes its pages could hold half of it. Answers the backup's path.
CommandResult backup_database(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const folder = TRY(context.args().required<std::string>("folder"));
    auto const written = backup::backup_database(*state->pool, folder, Clock::now());
    if (!written)
        return kDomain.rejected(written.error());
    return Json(written->string());
}

// The template installed with the program: a restore file must have its
// schema.
std::expected<std::filesystem::path, std::string> template_path(CommandContext const& context)
{
    auto const resources = context.application().shell().resource_dir();
    if (!resources)
        return std::unexpected(resources.error());
    return *resources / db::connection::kTemplateResource;
}

std::expected<std::filesystem::path, std::string> database_path(CommandContext const& context)
{
    auto const data_dir = context.application().shell().app_data_dir();
    if (!data_dir)
        return std::unexpected(data_dir.error());
    return *data_dir / db::connection::kDatabaseFileName;
}

// Checks a restore file whole while the database is still open, so that a
// bad pick is refused before anything is closed.
CommandResult check_database_file(CommandContext const& context)
{
    auto const path = TRY(context.args().required<std::string>("path"));
    auto const model = template_path(context);
    if (!model)
        return kDomain.rejected(model.error());
    auto const database = database_path(context);
    if (!database)
        return kDomain.rejected(database.error());
    if (auto const checked = backup::check_database_file(path, *database, *model); !checked)
        return kDomain.rejected(checked.error());
    return Json(nullptr);
}

// What a start runs on the file, on a pool of its own: until it is done the
// shared pool stays closed and LAN clients are told to come back, rather
// than reaching a file not yet checked, marked, in write-ahead-log mode and
// migrated (the switch of mode needs the file to itself).
std::expected<void, std::string> make_ready_alone(std::filesystem::path const& database)
{
    auto own = db::Pool::create(database);
    if (!own)
        return std::unexpected(db::database_file::open_failure_text(database, own.error()));
    auto const ready = db::opening::make_ready(**own, database);
    (*own)->close();
    if (!ready)
        return std::unexpected(ready.error());
    return {};
}

// A whole file lies at the database path again, the restored one or the
// one a failed restore kept: LAN clients get it without waiting for a
// restart, once it has gone through what a start runs on it. Where that
// fails the pool stays closed, as before, until the next start.
void serve_again(AppState& state, std::filesystem::path const& database)
{
    if (auto const ready = make_ready_alone(database); !ready) {
        logging::warn(kTarget, "Database non riaperto dopo il ripristino: " + ready.error());
        return;
    }
    if (auto const reopened = state.pool->reopen(); !reopened) {
        logging::warn(kTarget, "Database non riaperto dopo il ripristino: " + reopened.error().description);
        return;
    }
    // The file may keep its search texts unfinished or in another language.
    if (auto const kept = list_search_service::begin_keeping_search_indexes(*state.pool, state.search_making,
                                                                            db::KeptWhen::stale);
        !kept)
        logging::error(kTarget, "Failed to keep the search indexes: " + kept.error().description());
}

// The picked file is staged and checked beside the database while the pool
// is as the caller left it: a bad file is refused without closing anything.
// The page closes the pool first, so that no write is acknowledged on the
// file about to be replaced. The current file stays in place until its
// checked replacement moves over it in one step.
CommandResult restore_database(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const path = TRY(context.args().required<std::string>("path"));
    auto const model = template_path(context);
    if (!model)
        return kDomain.rejected(model.error());
    auto const database = database_path(context);
    if (!database)
        return kDomain.rejected(database.error());
    auto staged = backup::stage_restore(path, *database, *model);
    if (!staged) {
        if (state->pool->is_closed())
            serve_again(*state, *database);
        return kDomain.rejected(staged.error());
    }
    close_database(*state);
    auto const replaced = backup::put_in_place(std::move(*staged), *database);
    serve_again(*state, *database);
    if (!replaced)
        return kDomain.rejected(replaced.error());
    return Json(nullptr);
}

} // namespace

void register_database_commands(CommandTable& table)
{
    DomainCommands commands(table, kDomain);
    commands.add("close_db_pool", close_db_pool);
    commands.add("backup_database", backup_database);
    commands.add("check_database_file", check_database_file);
    commands.add("restore_database", restore_database);
}

} // namespace quorbel::commands
