#include "db/migrations.hpp"

#include "ground/logging.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace quorbel::db::migrations {

namespace {

constexpr std::string_view kTarget = "quorbel_lib::db::migrations";

// The template's own text of each schema file, the same for every table it
// makes.
std::string_view text_of(SchemaFile file)
{
    switch (file) {
    case SchemaFile::LotGroups:
        return
#include "db/14_lot_groups.sql.inc"
            ;
    case SchemaFile::WarehouseLotTotals:
        return
#include "db/16_warehouse_lot_totals.sql.inc"
            ;
    case SchemaFile::QualityControlRefusedLots:
        return
#include "db/19_quality_control_refused_lots.sql.inc"
            ;
    }
    std::unreachable();
}

Result<std::int64_t> read_user_version(Connection& connection)
{
    auto version = TRY(connection.query_optional<std::int64_t>(
        "PRAGMA user_version", [](Row const& row) { return row.integer("user_version"); }));
    return version.value_or(0);
}

// Foreign keys are off while migrations reshape tables; the connection must
// not go back to the pool that way, whatever the outcome.
Result<std::int64_t> migrate_held_connection(Pool& pool, Connection& connection)
{
    auto current = TRY(read_user_version(connection));
    if (current == 0) {
        TRY(set_user_version(pool, 1));
        current = 1;
    }
    for (auto version = current + 1; version <= kSchemaVersion; ++version) {
        logging::info(kTarget, fmt::format("Migrazione schema -> v{}", version));
        TRY(execute_sql(connection, kMigrations[static_cast<std::size_t>(version - 1)]));
        TRY(set_user_version(pool, version));
        current = version;
    }
    return current;
}

Result<bool> has_column(Connection& connection, AddedColumn const& added)
{
    auto const found = TRY(connection.query_optional<std::int64_t>(
        "SELECT count(*) AS found FROM pragma_table_info(?) WHERE name = ?",
        [](Row const& row) { return row.integer("found"); }, std::string(added.table), std::string(added.column)));
    return found.value_or(0) > 0;
}

// The table in its current shape: an earlier one lacks its newest column.
Result<bool> has_table(Connection& connection, AddedTable const& added)
{
    return has_column(connection, { .table = added.name, .column = added.newest_column, .declaration = {} });
}

// A table and what keeps it come whole or not at all.
Result<void> run_in_transaction(Connection& connection, std::string_view sql)
{
    TRY(execute_sql(connection, "BEGIN IMMEDIATE"));
    if (auto ran = execute_sql(connection, sql); !ran) {
        if (connection.in_transaction())
            (void)execute_sql(connection, "ROLLBACK");
        return ran;
    }
    return execute_sql(connection, "COMMIT");
}

// Upgrading a copy of a file's schema in memory, to compare it, changes
// nothing worth a log line.
enum class Narrate { Yes, No };

// Whether the schema holds an object of that type ("index", "trigger"…)
// and name.
Result<bool> holds_object(Connection& connection, std::string_view type, std::string_view name)
{
    auto const found = TRY(connection.query_optional<std::int64_t>(
        "SELECT count(*) AS found FROM sqlite_schema WHERE type = ? AND name = ?",
        [](Row const& row) { return row.integer("found"); }, std::string(type), std::string(name)));
    return found.value_or(0) > 0;
}

Result<bool> holds_any_lost_object(Connection& connection)
{
    for (auto const& object : kLostObjects)
        if (TRY(holds_object(connection, object.type, object.name)))
            return true;
    return false;
}

// All of them go together: a trigger left behind would fail every write to
// its table once the index it writes into is gone.
Result<void> drop_what_the_template_lost(Connection& connection, Narrate narrate)
{
    if (!TRY(holds_any_lost_object(connection)))
        return {};
    if (narrate == Narrate::Yes)
        logging::info(kTarget, "Rimozione degli indici di ricerca non più letti");
    std::string drops;
    for (auto const& object : kLostObjects)
        drops += fmt::format("DROP {} IF EXISTS {};\n", object.type, object.name);
    return run_in_transaction(connection, drops);
}

Result<void> add_what_the_template_gained(Connection& connection, Narrate narrate)
{
    for (auto const& added : kAddedColumns) {
        if (TRY(has_column(connection, added)))
            continue;
        if (narrate == Narrate::Yes)
            logging::info(kTarget, fmt::format("Aggiunta colonna {}.{}", added.table, added.column));
        TRY(execute_sql(connection,
                        fmt::format("ALTER TABLE {} ADD COLUMN {} {}", added.table, added.column, added.declaration)));
    }
    for (auto const& added : kAddedTables) {
        if (TRY(has_table(connection, added)))
            continue;
        if (narrate == Narrate::Yes)
            logging::info(kTarget, fmt::format("Aggiunta tabella {}", added.name));
        TRY(run_in_transaction(connection, text_of(added.made_by)));
    }
    // After the tables: an index may be on one of theirs.
    for (auto const& added : kAddedIndexes)
        TRY(execute_sql(connection, fmt::format("CREATE INDEX IF NOT EXISTS {} ON {}", added.name, added.on)));
    return {};
}

// Leaves the file's schema with what the template holds of what it gained
// and lost since files were made from it, whatever their schema version.
Result<void> follow_the_template(Connection& connection, Narrate narrate)
{
    TRY(drop_what_the_template_lost(connection, narrate));
    return add_what_the_template_gained(connection, narrate);
}

} // namespace

Result<void> execute_sql(Connection& connection, std::string_view sql)
{
    return connection.execute_batch(std::string(sql));
}

Result<void> set_user_version(Pool& pool, std::int64_t version)
{
    auto connection = TRY(pool.acquire());
    return execute_sql(*connection, fmt::format("PRAGMA user_version = {}", version));
}

Result<void> run_migrations(Pool& pool)
{
    auto connection = TRY(pool.acquire());
    TRY(execute_sql(*connection, "PRAGMA foreign_keys = OFF"));
    auto migrated = migrate_held_connection(pool, *connection);
    if (migrated)
        if (auto followed = follow_the_template(*connection, Narrate::Yes); !followed)
            migrated = std::unexpected(std::move(followed).error());
    auto const restored = execute_sql(*connection, "PRAGMA foreign_keys = ON");
    auto const version = TRY(migrated);
    TRY(restored);
    logging::info(kTarget, fmt::format("Schema migrato: user_version = {}", version));
    return {};
}

Result<void> upgrade_schema(Connection& connection, std::int64_t version)
{
    for (auto next = std::max<std::int64_t>(version, 1) + 1; next <= kSchemaVersion; ++next)
        TRY(execute_sql(connection, kMigrations[static_cast<std::size_t>(next - 1)]));
    return follow_the_template(connection, Narrate::No);
}

Result<bool> is_current(Connection& connection)
{
    if (TRY(read_user_version(connection)) < kSchemaVersion)
        return false;
    for (auto const& added : kAddedColumns)
        if (!TRY(has_column(connection, added)))
            return false;
    for (auto const& added : kAddedIndexes)
        if (!TRY(holds_object(connection, "index", added.name)))
            return false;
    for (auto const& table : kAddedTables)
        if (!TRY(has_table(connection, table)))
            return false;
    return !TRY(holds_any_lost_object(connection));
}

} // namespace quorbel::db::migrations
