#include "db/schema_shape.hpp"

#include "db/migrations.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>

namespace quorbel::db::schema_shape {

// One object's statement, on the scratch copy a shape is rebuilt in: the
// first statement of the text alone runs.
Result<void> replay_statement(Connection& scratch, std::string const& sql)
{
    TRY(scratch.execute(sql));
    return {};
}

namespace {

struct SchemaObject {
    std::string type;
    std::string name;
    std::string sql;
};

// Tables before what is built on them; a view before the triggers that may
// act instead of it.
constexpr std::array<std::string_view, 4> kReplayOrder { "table", "index", "view", "trigger" };

// The opening SQLite gives the statement it stores for an object of `type`.
bool opens_as(std::string_view type, std::string_view sql)
{
    // The only virtual tables of the schema are its text search indexes.
    if (type == "table" && sql.starts_with("CREATE VIRTUAL TABLE "))
        return sql.find(" USING fts5(") != std::string_view::npos;
    if (type == "index")
        return sql.starts_with("CREATE INDEX ") || sql.starts_with("CREATE UNIQUE INDEX ");
    return sql.starts_with(fmt::format("CREATE {} ", type == "table" ? "TABLE" : type == "view" ? "VIEW" : "TRIGGER"));
}

// SQLite's own tables (the AUTOINCREMENT counters, statistics) come and go
// with use and are made by SQLite alone; a search index makes its own
// ("shadow") tables.
constexpr std::string_view kObjects
    = "SELECT type, name, sql FROM sqlite_schema AS s "
      "WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
      "AND (SELECT l.type FROM pragma_table_list(s.name) AS l WHERE l.schema = 'main') IS NOT 'shadow' ORDER BY rowid";

Result<std::vector<SchemaObject>> read_objects(Connection& connection)
{
    return connection.query<SchemaObject>(std::string(kObjects), [](Row const& row) {
        return SchemaObject { .type = row.text("type"), .name = row.text("name"), .sql = row.text("sql") };
    });
}

// Line breaks and indentation say nothing about what an object does.
std::string collapsed_blanks(std::string_view sql)
{
    std::string collapsed;
    bool blank = false;
    for (char const c : sql) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            blank = !collapsed.empty();
            continue;
        }
        if (blank)
            collapsed += ' ';
        collapsed += c;
        blank = false;
    }
    return collapsed;
}

// Only the statement SQLite stores for an object of that type replays: a
// text that would do anything else is no schema of ours.
std::expected<void, std::string> replay(Connection& memory, std::vector<SchemaObject> const& objects)
{
    for (auto const& object : objects) {
        if (std::ranges::find(kReplayOrder, object.type) == kReplayOrder.end() || !opens_as(object.type, object.sql))
            return std::unexpected(fmt::format("{} {} non è un oggetto di questo programma", object.type, object.name));
    }
    for (auto const type : kReplayOrder) {
        for (auto const& object : objects) {
            if (object.type != type)
                continue;
            if (auto const made = replay_statement(memory, object.sql); !made)
                return std::unexpected(fmt::format("{} {}: {}", object.type, object.name, made.error().description()));
        }
    }
    return {};
}

// Every row of `sql` about `name`, its columns joined by "|", rows by "; ".
Result<std::string> rows_text(Connection& connection, std::string const& sql, std::string const& name)
{
    std::string text;
    TRY(connection.for_each_row(
        sql,
        [&](Row const& row) {
            if (!text.empty())
                text += "; ";
            for (int index = 0; index < row.column_count(); ++index) {
                auto const value = row.optional_text(row.column_name(index));
                text += (index ? "|" : "") + value.value_or("NULL");
            }
        },
        name));
    return text;
}

// Columns with their types, defaults and keys, the foreign keys and the
// unique constraints: what a table holds and refuses.
Result<std::string> table_description(Connection& connection, std::string const& table)
{
    auto const kind = TRY(rows_text(connection,
                                    "SELECT type, CAST(wr AS TEXT) AS wr, CAST(strict AS TEXT) AS strict "
                                    "FROM pragma_table_list WHERE schema = 'main' AND name = ?",
                                    table));
    auto const columns = TRY(
        rows_text(connection,
                  "SELECT name, type, CAST(\"notnull\" AS TEXT) AS nn, dflt_value, CAST(pk AS TEXT) AS pk, "
                  "CAST(hidden AS TEXT) AS hidden FROM pragma_table_xinfo(?) ORDER BY cid",
                  table));
    auto const foreign_keys = TRY(
        rows_text(connection,
                  "SELECT CAST(id AS TEXT) AS id, \"table\", \"from\", \"to\", on_update, on_delete, "
                  "\"match\" FROM pragma_foreign_key_list(?) ORDER BY id, seq",
                  table));
    auto const unique = TRY(rows_text(connection,
                                      "SELECT l.origin, group_concat(c.name, ',') AS columns "
                                      "FROM pragma_index_list(?1) AS l, pragma_index_info(l.name) AS c "
                                      "WHERE l.origin <> 'c' GROUP BY l.name ORDER BY l.origin, columns",
                                      table));
    return fmt::format("{} | columns: {} | foreign keys: {} | unique: {}", kind, columns, foreign_keys, unique);
}

Result<Shape> shape_of(Connection& connection)
{
    Shape shape;
    auto const objects = TRY(read_objects(connection));
    for (auto const& object : objects) {
        auto description = object.type == "table" ? TRY(table_description(connection, object.name))
                                                  : collapsed_blanks(object.sql);
        shape.emplace(fmt::format("{} {}", object.type, object.name), std::move(description));
    }
    return shape;
}

Result<std::int64_t> user_version(Connection& connection)
{
    auto const version = TRY(connection.query_optional<std::int64_t>(
        "PRAGMA user_version", [](Row const& row) { return row.integer("user_version"); }));
    return version.value_or(0);
}

} // namespace

std::expected<Shape, std::string> upgraded_shape(Connection& source)
{
    auto const objects = read_objects(source);
    auto const version = user_version(source);
    if (!objects || !version)
        return std::unexpected((objects ? version.error() : objects.error()).description());
    auto memory = Connection::open(":memory:");
    if (!memory)
        return std::unexpected(memory.error().description);
    TRY(replay(**memory, *objects));
    if (auto const upgraded = migrations::upgrade_schema(**memory, *version); !upgraded)
        return std::unexpected(upgraded.error().description());
    auto shape = shape_of(**memory);
    if (!shape)
        return std::unexpected(shape.error().description());
    return std::move(*shape);
}

std::vector<std::string> differences(Shape const& expected, Shape const& found)
{
    std::vector<std::string> differing;
    for (auto const& [name, description] : expected) {
        auto const other = found.find(name);
        if (other == found.end() || other->second != description)
            differing.push_back(name);
    }
    for (auto const& [name, description] : found) {
        if (!expected.contains(name))
            differing.push_back(name);
    }
    std::ranges::sort(differing);
    return differing;
}

} // namespace quorbel::db::schema_shape
