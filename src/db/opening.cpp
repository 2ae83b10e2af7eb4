#include "db/opening.hpp"

#include "db/database_file.hpp"
#include "db/migrations.hpp"
#include "ground/logging.hpp"

namespace quorbel::db::opening {

namespace {

constexpr std::string_view kTarget = "quorbel_lib";

// Marking, migrating and switching the journal write: a damaged file, or one
// that is not ours, must leave here untouched. A file that the start leaves
// as it is skips the walk through the whole file, which takes seconds on a
// database of some years.
std::expected<WholeFileCheck, std::string> check_before_migrating(Pool& pool,
                                                                  std::filesystem::path const& database_path)
{
    auto connection = pool.acquire();
    if (!connection)
        return std::unexpected(connection.error().description());
    auto const unchanged = database_file::opens_unchanged(**connection, database_path);
    if (!unchanged)
        return std::unexpected(unchanged.error());
    if (*unchanged) {
        logging::info(kTarget, "Database già aggiornato: avvio senza il controllo di integrità completo");
        return WholeFileCheck::Skipped;
    }
    logging::info(kTarget, "Il database sarà aggiornato: controllo di integrità completo prima di modificarlo");
    if (auto intact = database_file::check_intact(**connection, database_path); !intact)
        return std::unexpected(intact.error());
    if (auto ours = database_file::check_ours(**connection, database_path); !ours)
        return std::unexpected(ours.error());
    if (auto marked = database_file::mark_ours(**connection); !marked)
        return std::unexpected(marked.error().description());
    return WholeFileCheck::Done;
}

// Files made from older templates, and restored backups, come in rollback
// journal mode; they change mode once, here.
std::expected<void, std::string> use_write_ahead_log(Pool& pool)
{
    auto connection = pool.acquire();
    if (!connection)
        return std::unexpected(connection.error().description());
    auto const switched = database_file::use_write_ahead_log(**connection);
    if (!switched)
        return std::unexpected(switched.error().description());
    if (!*switched)
        logging::warn(kTarget,
                      "Il file system non consente il registro WAL: il database resta nel modo di journal attuale");
    return {};
}

} // namespace

std::expected<WholeFileCheck, std::string> make_ready(Pool& pool, std::filesystem::path const& database_path)
{
    auto const checked = check_before_migrating(pool, database_path);
    if (!checked)
        return checked;
    if (auto switched = use_write_ahead_log(pool); !switched)
        return std::unexpected(switched.error());
    if (auto migrated = migrations::run_migrations(pool); !migrated)
        return std::unexpected(migrated.error().description());
    // A connection that read the schema before the upgrade changed it fails
    // its next statements ("no such table") instead of reading it again; the
    // one that ran the upgrade was given back last.
    pool.close_idle_but_last();
    return checked;
}

} // namespace quorbel::db::opening
