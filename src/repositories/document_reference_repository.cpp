#include "repositories/document_reference_repository.hpp"

#include "db/row_reading.hpp"

#include <algorithm>
#include <array>

namespace quorbel::document_reference_repository {

namespace {

// One kind of record a document may refer to: where its records are read
// (`source`, a FROM clause), those the choice offers (`offer`, a condition)
// and how each is labelled.
struct ReferenceKind {
    std::string_view table;
    std::string_view id;
    std::string_view label;
    // What a user types in full to name one record.
    std::string_view key;
    std::string_view source;
    std::string_view offer;
    std::string_view whole_order;
    std::string_view newest_first;
};

constexpr std::string_view kNonConformities = "delivery_control_issues";
constexpr std::string_view kLots = "lots";
constexpr std::string_view kIncidents = "temperature_incidents";

// A NULL text is labelled as an empty one.
constexpr std::array<ReferenceKind, 3> kKinds { {
    {
        .table = kNonConformities,
        .id = "dci.id",
        .label = "'[' || COALESCE(dc.protocol_number, '') || '] ' || COALESCE(dci.description, '')",
        .key = "dc.protocol_number",
        .source = "FROM delivery_control_issues dci INNER JOIN delivery_controls dc ON dc.id = dci.delivery_control_id",
        .offer = "dci.issue_type_id IS NOT NULL",
        .whole_order = "dc.protocol_number, dci.id",
        .newest_first = "dci.id DESC",
    },
    {
        .table = kLots,
        .id = "l.id",
        .label = "COALESCE(f.name, '') || ' - ' || COALESCE(l.number, '')",
        .key = "l.number",
        .source = "FROM lots l INNER JOIN foods f ON f.id = l.food_id INNER JOIN lot_status ls ON ls.id = l.status_id",
        .offer = "ls.code = 'active'",
        .whole_order = "l.number",
        .newest_first = "l.id DESC",
    },
    {
        .table = kIncidents,
        .id = "ti.id",
        .label = "COALESCE(ti.description, '')",
        .key = "ti.description",
        .source = "FROM temperature_incidents ti",
        .offer = "(ti.resolved_at IS NULL OR ti.resolved_at = '')",
        .whole_order = "ti.detected_at DESC",
        .newest_first = "ti.detected_at DESC, ti.id DESC",
    },
} };

// Records that only a LAN client can name; the archive still shows them by
// name rather than by table and id.
struct NamedRecord {
    std::string_view table;
    std::string_view label;
    std::string_view source;
    std::string_view id;
};

constexpr std::array<NamedRecord, 3> kOtherNamedRecords { {
    { .table = "companies", .label = "c.legal_name", .source = "FROM companies c", .id = "c.id" },
    { .table = "delivery_documents",
      .label = "dd.document_number",
      .source = "FROM delivery_documents dd",
      .id = "dd.id" },
    { .table = "foods", .label = "f.name", .source = "FROM foods f", .id = "f.id" },
} };

std::string labelled_case(std::string_view table, std::string_view label, std::string_view source, std::string_view id,
                          std::string_view id_column)
{
    return " WHEN '" + std::string(table) + "' THEN (SELECT " + std::string(label) + " " + std::string(source)
        + " WHERE " + std::string(id) + " = " + std::string(id_column) + ")";
}

std::string matching_sql(ReferenceKind const& kind) { return std::string(kind.label) + " LIKE ?1 ESCAPE '\\'"; }

ReferenceKind const* kind_of(std::string_view table)
{
    auto const found = std::ranges::find(kKinds, table, &ReferenceKind::table);
    return found == kKinds.end() ? nullptr : &*found;
}

std::string options_select(ReferenceKind const& kind)
{
    return std::string("SELECT ") + std::string(kind.id) + " AS id, '" + std::string(kind.table)
        + "' AS reference_table, " + std::string(kind.label) + " AS label " + std::string(kind.source) + " WHERE "
        + std::string(kind.offer);
}

Result<std::vector<ReferenceOption>> list_whole(db::Connection& connection, std::string_view table)
{
    auto const& kind = *kind_of(table);
    return connection.query<ReferenceOption>(options_select(kind) + " ORDER BY " + std::string(kind.whole_order),
                                             db::read<ReferenceOption>);
}

// How well a record's label or key (lot number, protocol number) meets the
// typed text ?2: 0 when it is the text, 1 when it begins with it (?3, that
// pattern), 2 otherwise.
std::string closeness_sql(ReferenceKind const& kind)
{
    std::string const label(kind.label);
    std::string const key(kind.key);
    return "CASE WHEN " + label + " = ?2 OR " + key + " = ?2 THEN 0 WHEN " + label + " LIKE ?3 ESCAPE '\\' OR " + key
        + " LIKE ?3 ESCAPE '\\' THEN 1 ELSE 2 END";
}

// ?1 the label's pattern (NULL for every record), ?2 the typed text, ?3 the
// pattern of texts that begin with it, ?4 and ?5 the window.
std::string suggestion_order(ReferenceKind const& kind, ListWindow const& window)
{
    std::string const newest(kind.newest_first);
    if (window.search.empty())
        return " ORDER BY " + newest + " LIMIT ?4 OFFSET ?5";
    return " ORDER BY " + closeness_sql(kind) + ", " + newest + " LIMIT ?4 OFFSET ?5";
}

// Lots are too many to test each label against the typed text: the
// suggestions come from the few lots the text can name, found where the text
// can be (the food's name, the lot's number, or across the " - " between
// them), or, when those are many, from the lots walked newest first until the
// window is full. Either way each lot's own label and closeness decide, so the
// suggestions are those of the plain statement.
namespace lot_suggestions {

// Beyond this many candidates, walking the lots newest first fills a window
// sooner than judging every candidate.
constexpr std::int64_t kMostCandidates = 2000;

ReferenceKind const& lots() { return *kind_of(kLots); }

// One way the text lies across the label's separator: the food's name ends
// with `name` and the lot's number begins with `number`.
struct Crossing {
    std::string name;
    std::string number;
};

std::vector<Crossing> crossings(std::string_view text)
{
    constexpr std::string_view separator = " - ";
    auto const length = std::ssize(text);
    std::vector<Crossing> found;
    // `start`: where the separator begins, counted in the text.
    for (auto start = 1 - std::ssize(separator); start < length; ++start) {
        auto const from = std::max<std::ptrdiff_t>(start, 0);
        auto const to = std::min<std::ptrdiff_t>(start + std::ssize(separator), length);
        if (text.substr(from, to - from) == separator.substr(from - start, to - from))
            found.push_back({ std::string(text.substr(0, from)), std::string(text.substr(to)) });
    }
    return found;
}

// What a lot's columns are compared with to find the lots of one closeness
// or closer: the food's name alone (none: never), the number alone, and the
// two sides of each crossing; with LIKE patterns, or as equal texts.
struct Test {
    bool equal {};
    std::optional<std::string> name;
    std::string number;
    nlohmann::json crossing_sides = nlohmann::json::array();
};

// The lots whose label contains the text.
Test containing(std::string_view text)
{
    Test test { .name = contains_pattern(text), .number = contains_pattern(text) };
    for (auto const& crossing : crossings(text))
        test.crossing_sides.push_back({ ends_with_pattern(crossing.name), starts_with_pattern(crossing.number) });
    return test;
}

// The lots whose label or number begins with the text.
Test beginning_with(std::string_view text)
{
    Test test { .name = starts_with_pattern(text), .number = starts_with_pattern(text) };
    for (auto const& crossing : crossings(text))
        test.crossing_sides.push_back({ equal_pattern(crossing.name), starts_with_pattern(crossing.number) });
    return test;
}

// The lots whose label or number is the text.
Test being(std::string_view text)
{
    Test test { .equal = true, .name = std::nullopt, .number = std::string(text) };
    for (auto const& crossing : crossings(text))
        test.crossing_sides.push_back({ crossing.name, crossing.number });
    return test;
}

std::string compared(Test const& test, std::string_view column, std::string_view value)
{
    auto const sql = std::string(column) + (test.equal ? " = " : " LIKE ") + std::string(value);
    return test.equal ? sql : sql + " ESCAPE '\\'";
}

// The ids of the lots (any status) the test finds, at most `most` of them
// (-1: all); a lot may come more than once.
Result<std::vector<std::int64_t>> candidates(db::Connection& connection, Test const& test, std::int64_t most)
{
    auto const sql = "WITH crossing (name, number) AS MATERIALIZED (SELECT json_extract(value, '$[0]'), "
                     "json_extract(value, '$[1]') FROM json_each(?3)) "
                     "SELECT l.id FROM foods f CROSS JOIN lots l ON l.food_id = f.id WHERE "
        + compared(test, "COALESCE(f.name, '')", "?1")
        + " UNION ALL SELECT l.id FROM crossing c CROSS JOIN foods f CROSS JOIN lots l ON l.food_id = f.id"
          " WHERE "
        + compared(test, "COALESCE(f.name, '')", "c.name") + " AND " + compared(test, "l.number", "c.number")
        + " UNION ALL SELECT id FROM lots WHERE " + compared(test, "number", "?2") + " LIMIT ?4";
    return connection.query<std::int64_t>(sql, db::read<std::int64_t>, test.name, test.number,
                                          test.crossing_sides.dump(), most);
}

// Up to `count` suggestions of closeness `closest` .. `farthest`, closest and
// newest first, among the lots `ids` names (a JSON array), or among all lots
// walked newest first when none is given (then of one closeness only).
Result<std::vector<ReferenceOption>> suggestions(db::Connection& connection, ListWindow const& window,
                                                 std::optional<std::string> const& ids, int closest, int farthest,
                                                 std::int64_t count)
{
    auto const& kind = lots();
    auto const closeness = closeness_sql(kind);
    auto const sql = options_select(kind) + (ids ? " AND l.id IN (SELECT value FROM json_each(?5))" : " AND ?5 IS NULL")
        + " AND " + matching_sql(kind) + " AND " + closeness + " BETWEEN ?6 AND ?7 ORDER BY "
        + (ids ? closeness + ", " : std::string()) + std::string(kind.newest_first) + " LIMIT ?4";
    return connection.query<ReferenceOption>(sql, db::read<ReferenceOption>, window.search_pattern(), window.search,
                                             starts_with_pattern(window.search), count, ids, closest, farthest);
}

Result<std::vector<ReferenceOption>> find(db::Connection& connection, ListWindow const& window)
{
    auto const wanted = window.offset + window.limit;
    std::vector<ReferenceOption> found;
    auto const add = [&](std::optional<std::string> const& ids, int closeness) -> Result<void> {
        auto const more = TRY(suggestions(connection, window, ids, closeness, closeness, wanted - std::ssize(found)));
        found.insert(found.end(), more.begin(), more.end());
        return {};
    };
    auto const all = TRY(candidates(connection, containing(window.search), kMostCandidates + 1));
    if (std::ssize(all) <= kMostCandidates) {
        found = TRY(suggestions(connection, window, db::id_array(all), 0, 2, wanted));
    } else {
        auto const beginning = TRY(candidates(connection, beginning_with(window.search), kMostCandidates + 1));
        if (std::ssize(beginning) <= kMostCandidates) {
            found = TRY(suggestions(connection, window, db::id_array(beginning), 0, 1, wanted));
        } else {
            auto const named = TRY(candidates(connection, being(window.search), -1));
            TRY(add(db::id_array(named), 0));
            if (std::ssize(found) < wanted)
                TRY(add(std::nullopt, 1));
        }
        if (std::ssize(found) < wanted)
            TRY(add(std::nullopt, 2));
    }
    found.erase(found.begin(), found.begin() + std::min(window.offset, std::ssize(found)));
    return found;
}

} // namespace lot_suggestions
} // namespace

Result<std::vector<ReferenceOption>> list_non_conformities(db::Connection& connection)
{
    return list_whole(connection, kNonConformities);
}

Result<std::vector<ReferenceOption>> list_active_lots(db::Connection& connection)
{
    return list_whole(connection, kLots);
}

Result<std::vector<ReferenceOption>> list_open_temperature_incidents(db::Connection& connection)
{
    return list_whole(connection, kIncidents);
}

Result<std::vector<ReferenceOption>> find_options(db::Connection& connection, std::string_view reference_table,
                                                  ListWindow const& window)
{
    auto const* kind = kind_of(reference_table);
    if (!kind)
        return std::vector<ReferenceOption> {};
    if (kind->table == kLots && !window.search.empty())
        return lot_suggestions::find(connection, window);
    auto const sql = options_select(*kind) + " AND (?1 IS NULL OR " + matching_sql(*kind) + ")"
        + suggestion_order(*kind, window);
    return connection.query<ReferenceOption>(sql, db::read<ReferenceOption>, window.search_pattern(), window.search,
                                             starts_with_pattern(window.search), window.limit, window.offset);
}

std::string label_sql(std::string_view table_column, std::string_view id_column)
{
    std::string sql = "CASE " + std::string(table_column);
    for (auto const& kind : kKinds)
        sql += labelled_case(kind.table, kind.label, kind.source, kind.id, id_column);
    for (auto const& record : kOtherNamedRecords)
        sql += labelled_case(record.table, record.label, record.source, record.id, id_column);
    return sql + " END";
}

} // namespace quorbel::document_reference_repository
