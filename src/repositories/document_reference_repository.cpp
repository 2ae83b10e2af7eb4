#include "repositories/document_reference_repository.hpp"

#include "db/row_reading.hpp"
#include "db/search_functions.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <functional>
#include <utility>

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

// How near a record's label or key comes to the typed text, closest first:
// it is the text, it begins with it, it contains it (the closeness numbers
// of `closeness_sql`).
enum class Reach { being, beginning, containing };

// Lots and non-conformities are too many to test each label against the
// typed text: the suggestions come from the few records the text can name,
// found through indexes of where the text can be, or, when those are many,
// from the records walked newest first until the window is full. Either way
// each record's own label and closeness decide, so the suggestions are those
// of the plain statement.
namespace indexed_suggestions {

using Ids = std::vector<std::int64_t>;

// The candidates (ids of a kind's records, perhaps some more than once) of
// one reach, at most `most` of them (-1: all): every record the text
// reaches so far, and maybe others. None when no index narrows them down.
using CandidatesOf
    = std::function<Result<std::optional<Ids>>(db::Connection&, std::string_view text, Reach, std::int64_t most)>;

// A text column and its indexes: the trigram index of its texts and the
// index of their tripled letters, whose rowids are the ids of `table`.
struct IndexedText {
    std::string_view trigrams;
    std::string_view letters;
    std::string_view table;
    std::string_view column;
};

constexpr IndexedText kLotNumbers {
    .trigrams = "lot_number_search", .letters = "lot_number_letters", .table = "lots", .column = "number"
};
constexpr IndexedText kNonConformityLabels { .trigrams = "non_conformity_label_search",
                                             .letters = "non_conformity_label_letters",
                                             .table = "non_conformity_labels",
                                             .column = "label" };

// A statement of the ids of rows, with what its parameter ?5 binds.
struct RowsRead {
    std::string sql;
    std::optional<std::string> bound;
};

// The rows whose text may contain the text: found through its trigrams or,
// for one or two characters, its tripled letters, and then only counted and
// judged by the label (an index row costs less than a table row); tested one
// by one, by the LIKE pattern ?2, only for a text neither index can find
// (letters that the indexes fold otherwise).
RowsRead containing_rows(IndexedText const& text_column, std::string_view text)
{
    auto const through = [](std::string_view index, std::optional<std::string> query) {
        return RowsRead { fmt::format("SELECT rowid FROM {0} WHERE {0} MATCH ?5", index), std::move(query) };
    };
    if (auto query = db::search_trigrams_of(text))
        return through(text_column.trigrams, std::move(query));
    if (auto query = db::search_letters_of(text))
        return through(text_column.letters, std::move(query));
    return { fmt::format("SELECT id FROM {} WHERE {} LIKE ?2 ESCAPE '\\' AND ?5 IS NULL", text_column.table,
                         text_column.column),
             std::nullopt };
}

// Beyond this many, a text's case forms make more ranges than they narrow.
constexpr std::size_t kMostCaseForms = 8;

// The ranges of stored texts, compared byte by byte, that hold every text
// whose folded form begins with the folded `text`, as a JSON array of [low,
// high) pairs: one for each case form of the text's beginning in ASCII,
// up to its first letter beyond kMostCaseForms' reach or that some other
// character folds to ("i" from "İ", "k" from the Kelvin sign). None when
// that beginning is empty.
std::optional<std::string> beginning_ranges(std::string_view text)
{
    std::vector<std::string> forms { std::string() };
    for (char const character : text) {
        auto const lower = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
        auto const upper = static_cast<char>(std::toupper(static_cast<unsigned char>(character)));
        bool const ascii = static_cast<unsigned char>(character) < 0x80;
        if (!ascii || lower == 'i' || lower == 'k' || (lower != upper && forms.size() * 2 > kMostCaseForms))
            break;
        std::vector<std::string> longer;
        for (auto const& form : forms) {
            longer.push_back(form + lower);
            if (lower != upper)
                longer.push_back(form + upper);
        }
        forms = std::move(longer);
    }
    if (forms.front().empty())
        return std::nullopt;
    auto ranges = nlohmann::json::array();
    for (auto const& form : forms) {
        auto past = form;
        ++past.back();
        ranges.push_back({ form, past });
    }
    return ranges.dump();
}

// Those ranges, bound as ?5, as the rows `r (low, high)` of a statement.
constexpr std::string_view kRanges = "(SELECT json_extract(value, '$[0]') AS low, json_extract(value, '$[1]') AS high "
                                     "FROM json_each(?5)) r";

// Up to `count` suggestions of closeness `closest` .. `farthest`, closest and
// newest first, among the records `ids` names (a JSON array), or among all
// records walked newest first when none is given (then of one closeness
// only). Those of one closeness are read newest first and no further than
// the count.
Result<std::vector<ReferenceOption>> judged(db::Connection& connection, ReferenceKind const& kind,
                                            ListWindow const& window, std::optional<std::string> const& ids,
                                            int closest, int farthest, std::int64_t count)
{
    auto const closeness = closeness_sql(kind);
    auto const sql = options_select(kind)
        + (ids ? " AND " + std::string(kind.id) + " IN (SELECT value FROM json_each(?5))" : " AND ?5 IS NULL") + " AND "
        + matching_sql(kind) + " AND " + closeness + " BETWEEN ?6 AND ?7 ORDER BY "
        + (closest < farthest ? closeness + ", " : std::string()) + std::string(kind.newest_first) + " LIMIT ?4";
    return connection.query<ReferenceOption>(sql, db::read<ReferenceOption>, window.search_pattern(), window.search,
                                             starts_with_pattern(window.search), count, ids, closest, farthest);
}

// How many candidates are judged all for `window`: `most_judged` for a
// window at the head; beyond, walking the records newest first fills it
// sooner. A window deeper in the suggestions walks about as many records
// more as it wants suggestions more, where judging costs what the
// candidates cost, so the bound grows with the square root of the depth.
std::int64_t judged_at_most(ListWindow const& window, std::int64_t most_judged)
{
    auto const depth = static_cast<double>(window.offset + window.limit) / static_cast<double>(window.limit);
    return static_cast<std::int64_t>(static_cast<double>(most_judged) * std::sqrt(depth));
}

Result<std::vector<ReferenceOption>> find(db::Connection& connection, ReferenceKind const& kind,
                                          ListWindow const& window, CandidatesOf const& candidates,
                                          std::int64_t head_judged)
{
    auto const most_judged = judged_at_most(window, head_judged);
    auto const wanted = window.offset + window.limit;
    std::vector<ReferenceOption> found;
    auto const add = [&](std::optional<std::string> const& ids, int closeness) -> Result<void> {
        auto const more = TRY(judged(connection, kind, window, ids, closeness, closeness, wanted - std::ssize(found)));
        found.insert(found.end(), more.begin(), more.end());
        return {};
    };
    auto const few = [&](std::optional<Ids> const& ids) { return ids && std::ssize(*ids) <= most_judged; };
    auto const text = std::string_view(window.search);
    // The closest, those the text names, are few; each farther closeness
    // is then read newest first among `ids` (all records when none), so a
    // window full of the nearer ones reads no farther one.
    auto const by_closeness = [&](std::optional<std::string> const& ids, int farthest) -> Result<void> {
        auto const named = TRY(candidates(connection, text, Reach::being, -1));
        TRY(add(db::id_array(named.value_or(Ids {})), 0));
        for (int closeness = 1; closeness <= farthest && std::ssize(found) < wanted; ++closeness)
            TRY(add(ids, closeness));
        return {};
    };
    auto const all = TRY(candidates(connection, text, Reach::containing, most_judged + 1));
    if (few(all)) {
        // More than a window at the head judges are read by closeness when
        // the nearer ones may fill the window, else judged all at once.
        auto const beginning = std::ssize(*all) > head_judged
            ? TRY(candidates(connection, text, Reach::beginning, wanted))
            : std::nullopt;
        if (beginning && std::ssize(*beginning) >= wanted)
            TRY(by_closeness(db::id_array(*all), 2));
        else
            found = TRY(judged(connection, kind, window, db::id_array(*all), 0, 2, wanted));
    } else {
        // A text on more records than a deep window judges fills it soon
        // walked: those that begin with it are judged at once only as many
        // as at the head.
        auto const beginning = TRY(candidates(connection, text, Reach::beginning, head_judged + 1));
        if (beginning && std::ssize(*beginning) <= head_judged)
            found = TRY(judged(connection, kind, window, db::id_array(*beginning), 0, 1, wanted));
        else
            TRY(by_closeness(std::nullopt, 1));
        if (std::ssize(found) < wanted)
            TRY(add(std::nullopt, 2));
    }
    found.erase(found.begin(), found.begin() + std::min(window.offset, std::ssize(found)));
    return found;
}

} // namespace indexed_suggestions

// A lot's label is its food's name, " - " and its number: the text lies in
// the name (the foods are few enough to test each), in the number (found
// through its indexes), or across the separator.
namespace lot_suggestions {

using indexed_suggestions::Ids;

// A walk tests the label of every lot it reads (nearly all are active).
constexpr std::int64_t kMostJudged = 2000;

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

// What a lot's columns are compared with to find the lots of one reach or
// closer: the food's name alone (none: never), the number alone, and the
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

Test test_of(std::string_view text, Reach reach)
{
    switch (reach) {
    case Reach::being:
        return being(text);
    case Reach::beginning:
        return beginning_with(text);
    case Reach::containing:
        return containing(text);
    }
    std::unreachable();
}

std::string compared(Test const& test, std::string_view column, std::string_view value)
{
    auto const sql = std::string(column) + (test.equal ? " = " : " LIKE ") + std::string(value);
    return test.equal ? sql : sql + " ESCAPE '\\'";
}

// The lots whose number alone the test finds, by the pattern or text ?2:
// through the number's index (its ranges for a number that begins with the
// text, ?5) or its text indexes; none when the number's beginning has no
// ranges.
std::optional<indexed_suggestions::RowsRead> lots_by_number(std::string_view text, Reach reach, Test const& test)
{
    switch (reach) {
    case Reach::being:
        return indexed_suggestions::RowsRead { "SELECT id FROM lots WHERE number = ?2 AND ?5 IS NULL", std::nullopt };
    case Reach::beginning: {
        auto ranges = indexed_suggestions::beginning_ranges(text);
        if (!ranges)
            return std::nullopt;
        return indexed_suggestions::RowsRead { "SELECT l.id FROM " + std::string(indexed_suggestions::kRanges)
                                                   + " CROSS JOIN lots l WHERE l.number >= r.low AND l.number < r.high "
                                                     "AND "
                                                   + compared(test, "l.number", "?2"),
                                               std::move(ranges) };
    }
    case Reach::containing:
        return indexed_suggestions::containing_rows(indexed_suggestions::kLotNumbers, text);
    }
    std::unreachable();
}

Result<std::optional<Ids>> candidates(db::Connection& connection, std::string_view text, Reach reach, std::int64_t most)
{
    auto const test = test_of(text, reach);
    auto const by_number = lots_by_number(text, reach, test);
    if (!by_number)
        return std::nullopt;
    auto const sql = std::string("WITH crossing (name, number) AS MATERIALIZED (SELECT json_extract(value, '$[0]'), "
                                 "json_extract(value, '$[1]') FROM json_each(?3)) "
                                 "SELECT l.id FROM foods f CROSS JOIN lots l ON l.food_id = f.id WHERE ")
        + compared(test, "COALESCE(f.name, '')", "?1")
        + " UNION ALL SELECT l.id FROM crossing c CROSS JOIN foods f CROSS JOIN lots l ON l.food_id = f.id"
          " WHERE "
        + compared(test, "COALESCE(f.name, '')", "c.name") + " AND " + compared(test, "l.number", "c.number")
        + " UNION ALL " + by_number->sql + " LIMIT ?4";
    return connection.query<std::int64_t>(sql, db::read<std::int64_t>, test.name, test.number,
                                          test.crossing_sides.dump(), most, by_number->bound);
}

} // namespace lot_suggestions

// A non-conformity's label is "[", its control's protocol number, "] " and
// its description: the whole label is indexed, and the protocol numbers,
// which a closer label begins with or is.
namespace non_conformity_suggestions {

using indexed_suggestions::Ids;

// A walk passes over the many lines without an issue type at little cost
// and tests the labels of the few offered, so it fills a window sooner than
// a lot's walk does.
constexpr std::int64_t kMostJudged = 500;

ReferenceKind const& non_conformities() { return *kind_of(kNonConformities); }

// The protocols of the labels that begin with the text or whose protocol
// does: those that begin with the text, and for a text that begins as a
// label does, with "[", those that begin with what follows, up to its first
// "]" (where the protocol may end).
std::optional<std::string> protocol_ranges(std::string_view text)
{
    auto ranges = indexed_suggestions::beginning_ranges(text);
    if (!ranges || !text.starts_with('['))
        return ranges;
    auto const inside = text.substr(1);
    auto const within = indexed_suggestions::beginning_ranges(inside.substr(0, inside.find(']')));
    if (!within)
        return std::nullopt;
    auto both = nlohmann::json::parse(*ranges);
    for (auto& range : nlohmann::json::parse(*within))
        both.push_back(std::move(range));
    return both.dump();
}

// The protocols a label that is the text would hold, and the text itself,
// as a JSON array.
std::string protocols_named(std::string_view text)
{
    auto named = nlohmann::json::array({ text });
    if (text.starts_with('['))
        for (auto end = text.find("] "); end != std::string_view::npos; end = text.find("] ", end + 1))
            named.push_back(text.substr(1, end - 1));
    return named.dump();
}

// The offered lines of the controls that `controls` (FROM items, one of them
// `delivery_controls dc`) names.
std::string lines_of(std::string_view controls, std::string_view condition)
{
    return fmt::format("SELECT dci.id FROM {} CROSS JOIN delivery_control_issues dci "
                       "ON dci.delivery_control_id = dc.id WHERE {} AND {}",
                       controls, condition, non_conformities().offer);
}

std::optional<indexed_suggestions::RowsRead> read_of(std::string_view text, Reach reach)
{
    switch (reach) {
    case Reach::being:
        return indexed_suggestions::RowsRead { lines_of("json_each(?5) p CROSS JOIN delivery_controls dc",
                                                        "dc.protocol_number = p.value"),
                                               protocols_named(text) };
    case Reach::beginning: {
        auto ranges = protocol_ranges(text);
        if (!ranges)
            return std::nullopt;
        return indexed_suggestions::RowsRead {
            lines_of(std::string(indexed_suggestions::kRanges) + " CROSS JOIN delivery_controls dc",
                     "dc.protocol_number >= r.low AND dc.protocol_number < r.high AND "
                         + closeness_sql(non_conformities()) + " <= 1"),
            std::move(ranges)
        };
    }
    case Reach::containing:
        return indexed_suggestions::containing_rows(indexed_suggestions::kNonConformityLabels, text);
    }
    std::unreachable();
}

Result<std::optional<Ids>> candidates(db::Connection& connection, std::string_view text, Reach reach, std::int64_t most)
{
    auto const read = read_of(text, reach);
    if (!read)
        return std::nullopt;
    auto const pattern = reach == Reach::containing ? contains_pattern(text) : std::string(text);
    return connection.query<std::int64_t>(read->sql + " LIMIT ?4", db::read<std::int64_t>, nullptr, pattern,
                                          starts_with_pattern(text), most, read->bound);
}

} // namespace non_conformity_suggestions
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
        return indexed_suggestions::find(connection, *kind, window, lot_suggestions::candidates,
                                         lot_suggestions::kMostJudged);
    if (kind->table == kNonConformities && !window.search.empty())
        return indexed_suggestions::find(connection, *kind, window, non_conformity_suggestions::candidates,
                                         non_conformity_suggestions::kMostJudged);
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

namespace {

// The kinds whose labelled records a document search finds through their
// text search indexes, each as the ids of the records whose label may
// contain the search ?1, and a test of ?1 under which every record of the
// kind may (empty: none). A lot's label joins its food's name and its number
// with " - ": a search holding neither character lies within one of them.
struct IndexedLabels {
    std::string_view table;
    std::string_view records;
    std::string_view unless;
};

constexpr std::array<IndexedLabels, 2> kIndexedLabels { {
    { .table = "delivery_documents",
      .records = "SELECT rowid FROM delivery_number_search WHERE delivery_number_search MATCH search_trigrams(?1)",
      .unless = "" },
    { .table = kLots,
      .records = "SELECT rowid FROM lot_number_search WHERE lot_number_search MATCH search_trigrams(?1) "
                 "UNION ALL SELECT l.id FROM lots l WHERE l.food_id IN "
                 "(SELECT f.id FROM foods f WHERE f.name LIKE ?1 ESCAPE '\\')",
      .unless = "?1 GLOB '*[ -]*'" },
} };

bool has_indexed_labels(std::string_view table)
{
    return std::ranges::find(kIndexedLabels, table, &IndexedLabels::table) != kIndexedLabels.end();
}

} // namespace

std::string documents_possibly_labelled_sql()
{
    std::vector<std::string> every_document_of;
    auto const add_unindexed = [&](std::string_view table) {
        if (!has_indexed_labels(table))
            every_document_of.push_back(fmt::format("'{}'", table));
    };
    for (auto const& kind : kKinds)
        add_unindexed(kind.table);
    for (auto const& record : kOtherNamedRecords)
        add_unindexed(record.table);
    auto sql = fmt::format("SELECT r.id FROM documents r WHERE r.reference_table IN ({})",
                           fmt::join(every_document_of, ", "));
    // The labelled records are looked for only while some document refers
    // to one of their kind.
    for (auto const& labels : kIndexedLabels) {
        auto const referred = fmt::format("EXISTS (SELECT 1 FROM documents k WHERE k.reference_table = '{}')",
                                          labels.table);
        sql += fmt::format(" UNION ALL SELECT r.id FROM {} WHERE r.reference_table = '{}' AND r.reference_id IN ({})",
                           db::gated(referred, "documents r"), labels.table, labels.records);
        if (!labels.unless.empty())
            sql += fmt::format(" UNION ALL SELECT r.id FROM documents r WHERE {} AND r.reference_table = '{}'",
                               labels.unless, labels.table);
    }
    return sql;
}

} // namespace quorbel::document_reference_repository
