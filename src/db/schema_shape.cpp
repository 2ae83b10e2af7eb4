#include "db/schema_shape.hpp"

#include "db/migrations.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <span>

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
    // The only virtual tables a file of this program holds are text search
    // indexes: those an earlier version kept, which the upgrade drops.
    if (type == "table" && sql.starts_with("CREATE VIRTUAL TABLE "))
        return sql.find(" USING fts5(") != std::string_view::npos;
    if (type == "index")
        return sql.starts_with("CREATE INDEX ") || sql.starts_with("CREATE UNIQUE INDEX ");
    return sql.starts_with(fmt::format("CREATE {} ", type == "table" ? "TABLE" : type == "view" ? "VIEW" : "TRIGGER"));
}

// SQLite's own tables (the AUTOINCREMENT counters, statistics) come and go
// with use and are made by SQLite alone; a search index makes its own
// ("shadow") tables. The lists' kept search texts and their triggers
// ("list_search_…", db/list_search_index.hpp) are made by the program on
// every start, whatever a file holds under those names.
constexpr std::string_view kObjects
    = "SELECT type, name, sql FROM sqlite_schema AS s "
      "WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
      "AND name NOT LIKE 'list\\_search\\_%' ESCAPE '\\' "
      "AND (SELECT l.type FROM pragma_table_list(s.name) AS l WHERE l.schema = 'main') IS NOT 'shadow' ORDER BY rowid";

Result<std::vector<SchemaObject>> read_objects(Connection& connection)
{
    return connection.query<SchemaObject>(std::string(kObjects), [](Row const& row) {
        return SchemaObject { .type = row.text("type"), .name = row.text("name"), .sql = row.text("sql") };
    });
}

// One word of an object's statement: how it is written says nothing about
// what it does (case, blanks, line breaks, comments), except inside quotes.
struct Token {
    std::string text;
    // A bare word: a keyword or an identifier, the same in any case.
    bool bare_word { false };
};

bool is_word_byte(char c)
{
    auto const byte = static_cast<unsigned char>(c);
    return std::isalnum(byte) || c == '_' || c == '$' || byte >= 0x80;
}

std::string lowered(std::string_view text)
{
    std::string lower(text);
    for (auto& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Where the quoted text opened at `from` ends, doubled quotes included.
std::size_t end_of_quoted(std::string_view sql, std::size_t from, char closing)
{
    auto at = from + 1;
    while (at < sql.size()) {
        if (sql[at] == closing && (at + 1 == sql.size() || sql[at + 1] != closing || closing == ']'))
            return at + 1;
        at += sql[at] == closing ? 2 : 1;
    }
    return sql.size();
}

std::vector<Token> tokens_of(std::string_view sql)
{
    std::vector<Token> tokens;
    std::size_t at = 0;
    while (at < sql.size()) {
        char const c = sql[at];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++at;
        } else if (sql.substr(at, 2) == "--") {
            auto const line_end = sql.find('\n', at);
            at = line_end == std::string_view::npos ? sql.size() : line_end;
        } else if (sql.substr(at, 2) == "/*") {
            auto const comment_end = sql.find("*/", at + 2);
            at = comment_end == std::string_view::npos ? sql.size() : comment_end + 2;
        } else if (c == '\'') {
            auto const end = end_of_quoted(sql, at, c);
            tokens.push_back({ .text = std::string(sql.substr(at, end - at)) });
            at = end;
        } else if (c == '"' || c == '`' || c == '[') {
            // An identifier is the same in any case.
            auto const end = end_of_quoted(sql, at, c == '[' ? ']' : c);
            tokens.push_back({ .text = lowered(sql.substr(at, end - at)) });
            at = end;
        } else if (is_word_byte(c)) {
            auto end = at;
            while (end < sql.size() && is_word_byte(sql[end]))
                ++end;
            tokens.push_back({ .text = lowered(sql.substr(at, end - at)), .bare_word = true });
            at = end;
        } else {
            tokens.push_back({ .text = std::string(1, c) });
            ++at;
        }
    }
    return tokens;
}

std::string joined(std::span<Token const> tokens)
{
    std::string text;
    for (auto const& token : tokens) {
        if (!text.empty())
            text += ' ';
        text += token.text;
    }
    return text;
}

// What the statement says, whatever its layout.
std::string normalised(std::string_view sql) { return joined(tokens_of(sql)); }

bool opens_constraint(Token const& first)
{
    static constexpr std::array<std::string_view, 5> kConstraintWords { "constraint", "primary", "unique", "check",
                                                                        "foreign" };
    return first.bare_word && std::ranges::find(kConstraintWords, first.text) != kConstraintWords.end();
}

// A table's columns in their order, each with its type, default, collation,
// keys, conflict clauses and checks, then the table's own constraints and
// options. A column added to a table later is written after the table's
// constraints, while the template declares it before them: the two say the
// same, so columns and constraints are compared apart.
std::string table_definition(std::string_view sql)
{
    auto const tokens = tokens_of(sql);
    auto const open = std::ranges::find(tokens, "(", &Token::text);
    bool const is_virtual = tokens.size() > 1 && tokens[1].bare_word && tokens[1].text == "virtual";
    if (open == tokens.end() || is_virtual)
        return joined(tokens);
    std::vector<std::string> columns;
    std::vector<std::string> constraints;
    auto element_start = open + 1;
    int depth = 1;
    auto at = open + 1;
    for (; at != tokens.end() && depth > 0; ++at) {
        depth += at->text == "(" ? 1 : at->text == ")" ? -1 : 0;
        if ((depth == 1 && at->text == ",") || depth == 0) {
            std::span<Token const> const element(element_start, at);
            if (!element.empty())
                (opens_constraint(element.front()) ? constraints : columns).push_back(joined(element));
            element_start = at + 1;
        }
    }
    return fmt::format("{} | columns: {} | constraints: {} | options: {}",
                       joined(std::span<Token const>(tokens.begin(), open)), fmt::join(columns, ", "),
                       fmt::join(constraints, ", "), joined(std::span<Token const>(at, tokens.end())));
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

Result<Shape> shape_of(Connection& connection)
{
    Shape shape;
    auto const objects = TRY(read_objects(connection));
    for (auto const& object : objects) {
        auto description = object.type == "table" ? table_definition(object.sql) : normalised(object.sql);
        shape.emplace(fmt::format("{} {}", object.type, lowered(object.name)), std::move(description));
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
