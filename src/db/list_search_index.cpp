#include "db/list_search_index.hpp"

#include "db/row_reading.hpp"
#include "db/search_functions.hpp"
#include "db/shown_language.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

namespace quorbel::db {

namespace {

// How many characters a trigram holds: a shorter search has none.
constexpr std::size_t kTrigram = 3;

// The rows a step of a making in one go writes: nothing else waits for it.
constexpr std::int64_t kRowsAStep = 5000;

// The searched cells of `columns`, one a line, as their rows show them.
std::string cells_text(std::span<ListColumn const> columns, bool marked = false)
{
    std::string text;
    for (auto const& column : columns) {
        if (!column.searched || !column.kept)
            continue;
        if (!text.empty())
            text += marked ? " || char(10, 2, 2) || " : " || char(10) || ";
        text += fmt::format("ifnull({}, '')", shown_cell_sql(column));
    }
    if (text.empty())
        return "''";
    return marked ? fmt::format("char(2, 2) || {} || char(10)", text) : text;
}

// The rows a write to one source changes, for the written row named `row`.
std::string changed_rows(KeptSource const& source, std::string_view row)
{
    std::string rows(source.rows);
    for (auto at = rows.find("{row}"); at != std::string::npos; at = rows.find("{row}", at + row.size()))
        rows.replace(at, 5, row);
    return rows;
}

std::string trigger_name(ListDescription const& list, KeptSource const& source, std::string_view event)
{
    return fmt::format("{}_{}_after_{}", list.index.name, source.table, event);
}

constexpr std::array<std::string_view, 3> kEvents { "insert", "update", "delete" };

// Marks the rows `rows` names: their texts are written again before the
// write that changed them is kept (`rewrite_changed_texts`), and read as
// they are now until then.
std::string marked_rows(ListDescription const& list, std::string const& rows)
{
    // A row without an id (a movement of no delivery) is left out by the
    // id's NOT NULL.
    return fmt::format("INSERT OR IGNORE INTO list_search_changed (list, id) SELECT '{}', * FROM ({});",
                       list.index.name, rows);
}

std::string trigger_sql(ListDescription const& list, KeptSource const& source, std::string_view event)
{
    auto const rows = event == "insert" ? changed_rows(source, "NEW")
        : event == "delete"             ? changed_rows(source, "OLD")
                                        : changed_rows(source, "OLD") + " UNION " + changed_rows(source, "NEW");
    // An update of columns the rows do not show marks none of them.
    std::string written(event);
    if (event == "update" && !source.columns.empty())
        written += fmt::format(" of {}", source.columns);
    return fmt::format("CREATE TRIGGER {} AFTER {} ON {} BEGIN {} END", trigger_name(list, source, event), written,
                       source.table, marked_rows(list, rows));
}

constexpr char const* kChangedTable = "CREATE TABLE IF NOT EXISTS list_search_changed (list TEXT NOT NULL, "
                                      "id INTEGER NOT NULL, PRIMARY KEY (list, id)) WITHOUT ROWID";
constexpr char const* kMadeTable = "CREATE TABLE IF NOT EXISTS list_search_made (list TEXT PRIMARY KEY, made TEXT)";

std::vector<std::string> made_triggers(ListDescription const& list)
{
    std::vector<std::string> statements;
    for (auto const& source : list.index.sources)
        for (auto const event : kEvents)
            statements.push_back(trigger_sql(list, source, event));
    return statements;
}

// The filters every row the list can show passes, whatever its parameters:
// all of them where they take none.
std::string fixed_filters(ListDescription const& list)
{
    return list.next_parameter == 2 ? plain_filters(list) : std::string(list.fixed_filters);
}

// Whether the search looks at a cell the kept texts do not hold.
bool searches_unkept_cells(ListDescription const& list)
{
    return std::ranges::any_of(list.columns, [](auto const& column) { return column.searched && !column.kept; });
}

// Whether the kept texts are those of the listed rows alone, so that the
// rows a search matches are counted in the kept tables without reading the
// list's own: a list whose fixed filters are known and whose searched cells
// are all kept. An id on several rows counts its kept number of rows
// (`shown_rows_table`), one on a row only its text.
bool counted_by_kept_texts(ListDescription const& list)
{
    return !fixed_filters(list).empty() && !searches_unkept_cells(list);
}

// A list keyed by its order's day (`ListIndex::first_day`) keeps each text
// under its day's number times kKeyedIds plus the row's id, so that the
// index gives the matches day by day in the list's order and a key's
// remainder is its id. A row without a value is of day 1, as the order puts
// NULL before every text; one whose value is no date (a text of another
// form) is of a day that the index gives after every other, and is read
// with every window.
constexpr std::int64_t kKeyedIds = std::int64_t { 1 } << 36;

// The days of a date are 2 to kDaylessDay - 1 ("9999-99-99").
constexpr std::int64_t kDaylessDay = 100'000'002;

// Only a list of one row an id whose searched cells are all kept is read so:
// its matches in the index are then all its matches.
bool keyed_by_day(ListDescription const& list)
{
    return !list.index.first_day.empty() && !list.index.several_rows && !searches_unkept_cells(list);
}

// The day of the texts that have none, last in the index's order: the
// greatest for a list of the latest first, which the index gives from the
// greatest key down, else 0.
std::int64_t dayless_day(ListDescription const& list) { return list.index.latest_first ? kDaylessDay : 0; }

// The table of each kept id's key, by which its text is found again when
// its day changed.
std::string keys_table(ListDescription const& list) { return std::string(list.index.name) + "_keys"; }

// The list's id of the kept text keyed `key`.
std::string id_of_key(ListDescription const& list, std::string_view key)
{
    return keyed_by_day(list) ? fmt::format("({} & {})", key, kKeyedIds - 1) : std::string(key);
}

// The key of the kept text of the list's id `id`.
std::string key_of_id(ListDescription const& list, std::string_view id)
{
    return keyed_by_day(list) ? fmt::format("(SELECT key FROM {} WHERE id = {})", keys_table(list), id)
                              : std::string(id);
}

// Whether the keys can hold the list's id `id`.
std::string held_by_keys(std::string_view id) { return fmt::format("{0} >= 0 AND {0} < {1}", id, kKeyedIds); }

// The key of a row's text, over the list's tables: NULL for an id the key
// cannot hold. The number of a day "YYYY-MM-DD" grows with the text, digit
// by digit, as the order compares it.
std::string key_sql(ListDescription const& list)
{
    if (!keyed_by_day(list))
        return std::string(list.index.id);
    return fmt::format("CASE WHEN NOT ({4}) THEN NULL WHEN {2} IS NULL THEN {1} + {0} "
                       "WHEN typeof({2}) = 'text' AND {2} GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*' THEN "
                       "(CAST(substr({2}, 1, 4) AS INTEGER) * 10000 + CAST(substr({2}, 6, 2) AS INTEGER) * 100 "
                       "+ CAST(substr({2}, 9, 2) AS INTEGER) + 2) * {1} + {0} ELSE {3} * {1} + {0} END",
                       list.index.id, kKeyedIds, list.index.first_day, dayless_day(list), held_by_keys(list.index.id));
}

// The condition, on a kept text's key named `column`, of the texts of the
// ids that `kept` names ("{0}" the id).
std::string kept_keys_where(ListDescription const& list, std::string_view kept, std::string_view column)
{
    if (!keyed_by_day(list))
        return fmt::format(fmt::runtime(kept), column);
    return fmt::format("{} IN (SELECT key FROM {} WHERE {})", column, keys_table(list),
                       fmt::format(fmt::runtime(kept), "id"));
}

// The condition of the rows whose texts are kept, with `rows` (a condition
// on the list's tables) or every one.
std::string kept_rows_where(ListDescription const& list, std::string const& rows)
{
    if (counted_by_kept_texts(list))
        return fmt::format(" WHERE ({}) AND ({})", fixed_filters(list), rows.empty() ? "1" : rows);
    return rows.empty() ? std::string() : " WHERE " + rows;
}

// The ids and searched texts of the rows the list keeps, or of those of
// them `rows` names.
std::string kept_texts_sql(ListDescription const& list, std::string const& rows)
{
    if (keyed_by_day(list))
        return fmt::format(
            "SELECT {}, {} {}{}", key_sql(list), searched_text_sql(list), list.from,
            kept_rows_where(list, fmt::format("({}) AND {}", rows.empty() ? "1" : rows, held_by_keys(list.index.id))));
    auto const where = kept_rows_where(list, rows);
    if (!list.index.several_rows)
        return fmt::format("SELECT {}, {} {}{}", list.index.id, searched_text_sql(list), list.from, where);
    return fmt::format("SELECT {0}, group_concat({1}, char(10)) {2}{3} GROUP BY {0}", list.index.id,
                       searched_text_sql(list), list.from, where);
}

// The table of the list's kept facts.
std::string facts_table(ListDescription const& list) { return std::string(list.index.name) + "_facts"; }

// The table of how many rows each kept id of a list of several rows an id
// shows, by which its rows are counted without reading the list's tables.
std::string shown_rows_table(ListDescription const& list) { return std::string(list.index.name) + "_rows"; }

// The ids and numbers of rows of the rows the list keeps that `rows` names.
std::string kept_shown_rows_sql(ListDescription const& list, std::string const& rows)
{
    return fmt::format("SELECT {0}, COUNT(*) {1}{2} GROUP BY {0}", list.index.id, list.from,
                       kept_rows_where(list, rows));
}

// The kept facts' columns, after the id.
std::string fact_columns(ListDescription const& list)
{
    std::string columns;
    for (auto const& fact : list.index.facts)
        columns += ", " + std::string(fact.name);
    return columns;
}

// The index that holds the kept facts in the list's order, every fact in
// it, so that a window walks it alone.
std::string facts_order_index(ListDescription const& list)
{
    auto const order = kept_order(list);
    auto ordered = order.substr(std::string_view("ORDER BY ").size());
    for (auto at = ordered.find("facts."); at != std::string::npos; at = ordered.find("facts.", at))
        ordered.erase(at, std::string_view("facts.").size());
    for (auto const& fact : list.index.facts)
        if (order.find("facts." + std::string(fact.name)) == std::string::npos)
            ordered += ", " + std::string(fact.name);
    return fmt::format("CREATE INDEX {0}_in_order ON {0} ({1})", facts_table(list), ordered);
}

// The statements that make the kept table anew, where it holds texts of
// other statements or none, and its facts' table beside it.
std::vector<std::string> made_table(ListDescription const& list)
{
    std::vector<std::string> statements {
        fmt::format("DROP TABLE IF EXISTS {}", list.index.name),
        fmt::format("CREATE VIRTUAL TABLE {} USING fts5(text, tokenize = 'trigram case_sensitive 1')", list.index.name),
        fmt::format("DROP TABLE IF EXISTS {}", letters_table(list)),
        // Each text is in the kept table; the letters index holds its
        // trigrams alone, without their places.
        fmt::format("CREATE VIRTUAL TABLE {} USING fts5(text, content = '', detail = 'none', columnsize = 0, "
                    "tokenize = 'trigram case_sensitive 1')",
                    letters_table(list)),
    };
    if (keyed_by_day(list)) {
        statements.push_back(fmt::format("DROP TABLE IF EXISTS {}", keys_table(list)));
        statements.push_back(fmt::format("CREATE TABLE {} (id INTEGER PRIMARY KEY, key INTEGER)", keys_table(list)));
    }
    if (list.index.several_rows) {
        statements.push_back(fmt::format("DROP TABLE IF EXISTS {}", shown_rows_table(list)));
        statements.push_back(
            fmt::format("CREATE TABLE {} (id INTEGER PRIMARY KEY, shown INTEGER NOT NULL)", shown_rows_table(list)));
    }
    if (!list.index.facts.empty()) {
        statements.push_back(fmt::format("DROP TABLE IF EXISTS {}", facts_table(list)));
        statements.push_back(
            fmt::format("CREATE TABLE {} (id INTEGER PRIMARY KEY{})", facts_table(list), fact_columns(list)));
        statements.push_back(facts_order_index(list));
    }
    return statements;
}

// The ids and facts of the rows the list keeps that `rows` names.
std::string kept_facts_sql(ListDescription const& list, std::string const& rows)
{
    std::string sources;
    for (auto const& fact : list.index.facts)
        sources += fmt::format(", ({})", fact.source);
    return fmt::format("SELECT {}{} {}{}", list.index.id, sources, list.from, kept_rows_where(list, rows));
}

// The statement that takes the letters of the kept texts whose ids `kept`
// names out of their index, which holds no text of its own: it is given
// each text as it was indexed, before the text is deleted.
std::string letters_deleted(ListDescription const& list, std::string const& kept)
{
    return fmt::format(
        "INSERT INTO {0} ({0}, rowid, text) SELECT 'delete', id, lettered(c0) FROM {1}_content WHERE {2}",
        letters_table(list), list.index.name, kept);
}

// The statements that write the texts, and the facts, of the rows `rows`
// names (a condition on the list's tables), once the kept ones of those
// rows are deleted: `deleted` is that condition on a kept id, named "{0}".
std::vector<std::string> texts_written(ListDescription const& list, std::string_view deleted, std::string const& rows)
{
    auto const kept_rows = kept_keys_where(list, deleted, "rowid");
    std::vector<std::string> statements {
        letters_deleted(list, kept_keys_where(list, deleted, "id")),
        fmt::format("DELETE FROM {} WHERE {}", list.index.name, kept_rows),
    };
    // The ids' keys, NULL where the key cannot hold the id, are kept anew
    // before their texts, whose letters are found by them.
    if (keyed_by_day(list)) {
        statements.push_back(
            fmt::format("DELETE FROM {} WHERE {}", keys_table(list), fmt::format(fmt::runtime(deleted), "id")));
        statements.push_back(fmt::format("INSERT INTO {} (id, key) SELECT {}, {} {}{}", keys_table(list), list.index.id,
                                         key_sql(list), list.from, kept_rows_where(list, rows)));
    }
    statements.push_back(fmt::format("INSERT INTO {} (rowid, text) {}", list.index.name, kept_texts_sql(list, rows)));
    statements.push_back(fmt::format("INSERT INTO {0} (rowid, text) SELECT rowid, lettered(text) FROM {1} WHERE {2}",
                                     letters_table(list), list.index.name, kept_rows));
    if (list.index.several_rows) {
        statements.push_back(
            fmt::format("DELETE FROM {} WHERE {}", shown_rows_table(list), fmt::format(fmt::runtime(deleted), "id")));
        statements.push_back(
            fmt::format("INSERT INTO {} (id, shown) {}", shown_rows_table(list), kept_shown_rows_sql(list, rows)));
    }
    if (!list.index.facts.empty()) {
        statements.push_back(
            fmt::format("DELETE FROM {} WHERE {}", facts_table(list), fmt::format(fmt::runtime(deleted), "id")));
        statements.push_back(
            fmt::format("INSERT INTO {} (id{}) {}", facts_table(list), fact_columns(list), kept_facts_sql(list, rows)));
    }
    return statements;
}

// The stamp of texts being made by the statements that `made` names: never
// taken for whole, whatever the language.
std::string in_making(std::string const& made) { return made.substr(0, made.find(' ') + 1) + "making"; }

// The last id and the number of the next rows of a step: those after ?1,
// at most ?2 of them.
std::string step_rows_sql(ListDescription const& list)
{
    return fmt::format(
        "SELECT max(step_id) AS step_last, COUNT(*) AS step_rows FROM (SELECT DISTINCT {0} AS step_id {1} "
        "WHERE {0} > ?1 ORDER BY {0} LIMIT ?2)",
        list.index.id, list.from);
}

// The statements that write the texts of the rows after ?1 up to ?2: a
// write in between may have written some of them already, and the texts
// there were may be in another language.
std::vector<std::string> step_texts(ListDescription const& list)
{
    return texts_written(list, "{0} > ?1 AND {0} <= ?2", fmt::format("{0} > ?1 AND {0} <= ?2", list.index.id));
}

// The statements that drop the texts after the last row's (?1).
std::vector<std::string> texts_after(ListDescription const& list)
{
    std::vector<std::string> statements {
        letters_deleted(list, kept_keys_where(list, "{0} > ?1", "id")),
        fmt::format("DELETE FROM {} WHERE {}", list.index.name, kept_keys_where(list, "{0} > ?1", "rowid")),
    };
    if (keyed_by_day(list))
        statements.push_back(fmt::format("DELETE FROM {} WHERE id > ?1", keys_table(list)));
    if (list.index.several_rows)
        statements.push_back(fmt::format("DELETE FROM {} WHERE id > ?1", shown_rows_table(list)));
    if (!list.index.facts.empty())
        statements.push_back(fmt::format("DELETE FROM {} WHERE id > ?1", facts_table(list)));
    return statements;
}

// What the kept texts were made from: the statements that make them, then,
// after a blank, the forms the desktop language shows dates, numbers and
// words in.
std::string made_from(ListDescription const& list)
{
    std::string statements = step_rows_sql(list);
    for (auto const& statement : texts_after(list))
        statements += statement;
    for (auto const& statement : made_table(list))
        statements += statement;
    for (auto const& statement : step_texts(list))
        statements += statement;
    for (auto const& statement : made_triggers(list))
        statements += statement;
    auto const language = shown_language();
    std::string forms = shown_date_text("2001-02-03 14:05", *language, true)
        + shown_number(1.5, language->decimal_mark);
    for (auto const& [key, word] : language->words)
        forms += key + word;
    return std::to_string(std::hash<std::string> {}(statements)) + " "
        + std::to_string(std::hash<std::string> {}(forms));
}

// Whether texts stamped `kept` were made by the statements of `made`,
// wholly or in part.
bool made_by_same_statements(std::optional<std::string> const& kept, std::string const& made)
{
    return kept && kept->starts_with(made.substr(0, made.find(' ') + 1));
}

// Whether texts stamped `kept` serve: made whole by the same statements
// and, unless only those count, in the same forms.
bool made_alike(std::optional<std::string> const& kept, std::string const& made, KeptWhen when)
{
    if (!made_by_same_statements(kept, made) || *kept == in_making(made))
        return false;
    return when == KeptWhen::missing || *kept == made;
}

// The ids of the kept texts that hold the search (?1): through the index
// of their trigrams, or for a search shorter than a trigram through that of
// their letters.
std::string kept_matches(ListDescription const& list, bool lettered)
{
    auto const& index = lettered ? letters_table(list) : std::string(list.index.name);
    return fmt::format("SELECT {1} AS id FROM {0} WHERE {0} MATCH ?1", index, id_of_key(list, "rowid"));
}

// The marked rows of the list, `changed`, that it keeps and whose text as it
// is now holds the search lower-cased (?{folded}).
std::string marked_matches(ListDescription const& list)
{
    auto const changed_row = fmt::format("{} = changed.id AND instr({}, ?{}) > 0", list.index.id,
                                         searched_text_sql(list), list.next_parameter + 2);
    return fmt::format("list_search_changed changed WHERE changed.list = '{}' AND EXISTS (SELECT 1 {}{})",
                       list.index.name, list.from, kept_rows_where(list, changed_row));
}

// Whether the kept text keyed `key` is of a row no write marked since.
std::string unmarked(ListDescription const& list, std::string_view key)
{
    return fmt::format("{} NOT IN (SELECT id FROM list_search_changed WHERE list = '{}')", id_of_key(list, key),
                       list.index.name);
}

// The ids of the kept texts that hold the search, of rows no write marked.
// A marked row is left out by a look-up of each match in the marks, which
// costs less than setting the two apart.
std::string unmarked_matches(ListDescription const& list, bool lettered)
{
    return fmt::format("{} AND {}", kept_matches(list, lettered), unmarked(list, "rowid"));
}

// Whether the list's filters are read in its kept facts, for the rows no
// write marked: only where its kept rows are the listed ones.
bool filtered_in_facts(ListDescription const& list) { return !list.index.facts.empty() && counted_by_kept_texts(list); }

// The matches in `index` (the kept texts or their letters) of rows no write
// marked that pass the list's filters, from the table on, where a
// condition on `index`.rowid may follow: the filters read in the kept
// facts where the list has them, joined, which looks up no more than a
// narrow row a match, else in the list's tables.
std::string unmarked_filtered_matches(ListDescription const& list, std::string const& index)
{
    auto const id = id_of_key(list, index + ".rowid");
    auto const unmarked_match = fmt::format("{0} MATCH ?1 AND {1}", index, unmarked(list, index + ".rowid"));
    if (filtered_in_facts(list))
        return fmt::format("{} JOIN {} facts ON facts.id = {} WHERE {} AND ({})", index, facts_table(list), id,
                           unmarked_match, kept_filters(list));
    return fmt::format("{} WHERE {} AND EXISTS (SELECT 1 {} WHERE {} = {} AND ({}))", index, unmarked_match, list.from,
                       list.index.id, id, plain_filters(list));
}

// The rows whose kept text holds the search (?1), and those whose text a
// write changed since, by their text as it is now (?{folded}): of these,
// only the rows the list keeps.
std::string matched_rows(ListDescription const& list, bool lettered)
{
    return fmt::format("{} UNION ALL SELECT changed.id FROM {}", unmarked_matches(list, lettered),
                       marked_matches(list));
}

// How many listed rows the kept id `id` stood for when its text was kept:
// none for an id not kept.
std::string kept_rows_of(ListDescription const& list, std::string_view id)
{
    if (list.index.several_rows)
        return fmt::format("ifnull((SELECT shown FROM {} WHERE id = {}), 0)", shown_rows_table(list), id);
    if (keyed_by_day(list))
        return fmt::format("EXISTS (SELECT 1 FROM {} WHERE id = {} AND key IS NOT NULL)", keys_table(list), id);
    return fmt::format("EXISTS (SELECT 1 FROM {}_docsize WHERE id = {})", list.index.name, id);
}

// How many rows the list keeps of the id `id` as its tables are now.
std::string rows_now_of(ListDescription const& list, std::string_view id)
{
    auto const rows = kept_rows_where(list, fmt::format("{} = {}", list.index.id, id));
    if (list.index.several_rows)
        return fmt::format("(SELECT COUNT(*) {}{})", list.from, rows);
    return fmt::format("EXISTS (SELECT 1 {}{})", list.from, rows);
}

// How many listed rows the kept ids `ids` (a statement of ids) stood for.
std::string kept_rows_in(ListDescription const& list, std::string const& ids)
{
    if (list.index.several_rows)
        return fmt::format("(SELECT ifnull(sum(kept.shown), 0) FROM ({}) ids JOIN {} kept ON kept.id = ids.id)", ids,
                           shown_rows_table(list));
    return fmt::format("(SELECT COUNT(*) FROM ({}))", ids);
}

// How many rows `matched_rows` gives: the kept matches, less the marked
// ones among them, and the marked rows that match as they are now. Marks are
// few, so each is looked up rather than each match in the marks.
std::string matched_count(ListDescription const& list, bool lettered)
{
    auto const kept_match = fmt::format("EXISTS (SELECT 1 FROM {0} WHERE {0} MATCH ?1 AND rowid = {1})",
                                        lettered ? letters_table(list) : std::string(list.index.name),
                                        key_of_id(list, "changed.id"));
    return fmt::format("{} - (SELECT ifnull(sum({}), 0) FROM list_search_changed changed WHERE changed.list = '{}' "
                       "AND {}) + (SELECT ifnull(sum({}), 0) FROM {})",
                       kept_rows_in(list, kept_matches(list, lettered)), kept_rows_of(list, "changed.id"),
                       list.index.name, kept_match, rows_now_of(list, "changed.id"), marked_matches(list));
}

// Whether a searched cell that is not kept holds the search lower-cased
// (?{folded}), as the row is read: one of two words asks its source only
// for a search that lies in one word and not in the other.
std::string unkept_cell_test(ListColumn const& column, int folded)
{
    auto const in = [folded](std::string_view shown) { return fmt::format("instr({}, ?{}) > 0", shown, folded); };
    if (column.kind != CellKind::two_words)
        return in(fmt::format("folded_text({})", shown_cell_sql(column)));
    auto const in_true = in(fmt::format("'{}'", folded_text(column.when_true)));
    auto const in_false = in(fmt::format("'{}'", folded_text(column.when_false)));
    return fmt::format("CASE WHEN {0} THEN ({1} OR ({2}) IS TRUE) WHEN {1} THEN ({2}) IS NOT TRUE ELSE 0 END", in_true,
                       in_false, column.source);
}

// The tests of the searched cells the kept texts do not hold, each after
// " OR ".
std::string unkept_cells_test(ListDescription const& list)
{
    std::string test;
    for (auto const& column : list.columns)
        if (column.searched && !column.kept)
            test += " OR " + unkept_cell_test(column, list.next_parameter + 2);
    return test;
}

// A walked list's id is tested as a value ("+"), so that the planner walks
// the list's order instead of looking up each match.
std::string indexed_rows(ListDescription const& list, bool lettered, bool walked = false)
{
    auto const matched = fmt::format("{}{} IN ({})", walked ? "+" : "", list.index.id, matched_rows(list, lettered));
    auto const unkept = unkept_cells_test(list);
    return fmt::format("{} WHERE {} AND ({}) ", list.from, unkept.empty() ? matched : "(" + matched + unkept + ")",
                       plain_filters(list));
}

std::mutex g_indexed_mutex;
std::vector<ListDescription const*> g_indexed;

// From now on the texts of the list's rows that a write changes are written
// again before the write is kept.
void follow_writes_of(ListDescription const& list)
{
    std::scoped_lock const lock(g_indexed_mutex);
    if (std::find(g_indexed.begin(), g_indexed.end(), &list) == g_indexed.end())
        g_indexed.push_back(&list);
}

std::vector<ListDescription const*> indexed_lists()
{
    std::scoped_lock const lock(g_indexed_mutex);
    return g_indexed;
}

ListDescription const* kept_list_named(std::string_view name)
{
    std::scoped_lock const lock(g_indexed_mutex);
    auto const kept = std::ranges::find(g_indexed, name, [](auto const* list) { return list->index.name; });
    return kept == g_indexed.end() ? nullptr : *kept;
}

// The FTS5 phrase of exactly this text.
std::string phrase_of(std::string_view text)
{
    std::string phrase = "\"";
    for (char const c : text)
        phrase += c == '"' ? std::string("\"\"") : std::string(1, c);
    return phrase + "\"";
}

// The one trigram of the kept letters that a search shorter than a trigram
// is: its character with the marks around it, or its two characters with
// the mark between them.
std::string letters_of(std::string_view search)
{
    auto lettered = lettered_text(search);
    return trigram_characters(search) == 1 ? lettered : lettered.substr(1, lettered.size() - 2);
}

} // namespace

std::string letters_table(ListDescription const& list) { return std::string(list.index.name) + "_letters"; }

std::optional<IndexedSearch> indexed_search(std::string_view search)
{
    if (search.empty())
        return std::nullopt;
    auto folded = folded_text(search);
    if (trigram_characters(folded) < kTrigram)
        return IndexedSearch { .bound = phrase_of(letters_of(folded)), .folded = folded, .lettered = true };
    return IndexedSearch { .bound = phrase_of(folded), .folded = std::move(folded), .lettered = false };
}

IndexedSearch line_search(std::string_view search, bool whole_line)
{
    auto line = std::string(kKeptStart) + folded_text(search) + (whole_line ? "\n" : "");
    return IndexedSearch { .bound = phrase_of(line), .folded = std::move(line), .lettered = false };
}

Result<bool> marks_rows(Connection& connection, ListDescription const& list)
{
    return TRY(count_rows(connection, "SELECT EXISTS (SELECT 1 FROM list_search_changed WHERE list = ?)",
                          std::string(list.index.name)))
        != 0;
}

std::string searched_text_sql(ListDescription const& list)
{
    auto text = cells_text(list.columns, list.index.lines_marked);
    if (!list.lines.columns.empty())
        text += fmt::format(" || char(10) || ifnull((SELECT group_concat({}, char(10)) {}), '')",
                            cells_text(list.lines.columns), list.lines.from);
    return fmt::format("folded_text({})", text);
}

std::string indexed_window_sql(ListDescription const& list, bool lettered)
{
    return fmt::format("SELECT {} {}{} LIMIT ?{} OFFSET ?{}", list.record,
                       indexed_rows(list, lettered, list.index.walked_in_order), plain_order(list), list.next_parameter,
                       list.next_parameter + 1);
}

std::string indexed_count_sql(ListDescription const& list, bool lettered)
{
    // Where the kept texts are the listed rows', a common text is counted
    // in the narrow kept table alone, not by a look-up of each match.
    if (counted_by_kept_texts(list) && list.next_parameter == 2)
        return unfiltered_count_sql(list, lettered);
    // A list keyed by day with kept facts counts the matches no write
    // marked through those facts, and the marked ones as they are now.
    if (keyed_by_day(list) && filtered_in_facts(list)) {
        auto const& index = lettered ? letters_table(list) : std::string(list.index.name);
        return fmt::format("SELECT (SELECT COUNT(*) FROM {}) + (SELECT COUNT(*) {} WHERE {} IN "
                           "(SELECT changed.id FROM {}) AND ({})) AS total",
                           unmarked_filtered_matches(list, index), list.from, list.index.id, marked_matches(list),
                           plain_filters(list));
    }
    return fmt::format("SELECT COUNT(*) AS total {}", indexed_rows(list, lettered));
}

std::string unfiltered_count_sql(ListDescription const& list, std::optional<bool> lettered)
{
    if (!counted_by_kept_texts(list))
        return lettered ? fmt::format("SELECT COUNT(*) AS total {}", indexed_rows(list, *lettered)) : count_sql(list);
    if (lettered)
        return fmt::format("SELECT {} AS total", matched_count(list, *lettered));
    // Every kept row but those a write marked, which count as they are now.
    // FTS5 keeps one size a text in its "_docsize" table, a count of which
    // reads no text.
    auto const kept = list.index.several_rows
        ? fmt::format("(SELECT ifnull(sum(shown), 0) FROM {})", shown_rows_table(list))
        : fmt::format("(SELECT COUNT(*) FROM {}_docsize)", list.index.name);
    return fmt::format("SELECT {0} - (SELECT ifnull(sum({1}), 0) FROM list_search_changed changed WHERE changed.list = "
                       "'{3}') + (SELECT ifnull(sum({2}), 0) FROM list_search_changed changed WHERE changed.list = "
                       "'{3}') AS total",
                       kept, kept_rows_of(list, "changed.id"), rows_now_of(list, "changed.id"), list.index.name);
}

std::string ordered_window_sql(ListDescription const& list, bool lettered)
{
    if (!keyed_by_day(list))
        return {};
    auto const index = lettered ? letters_table(list) : std::string(list.index.name);
    auto const limit = list.next_parameter;
    // The key of the last row the window needs among the unmarked matches
    // of a day, in key order through the filters; none where fewer match,
    // which the count, bound last (NULL where none is read), may tell
    // without a look. Every match of a later day comes after it in the
    // list's order.
    auto const key = index + ".rowid";
    auto const needed = fmt::format(
        "(SELECT {0} FROM {1} AND {0} >= {2} AND {0} < {3} ORDER BY {0}{4} LIMIT 1 OFFSET ?{5} + ?{6} - 1)", key,
        unmarked_filtered_matches(list, index), kKeyedIds, kDaylessDay * kKeyedIds,
        list.index.latest_first ? " DESC" : "", limit, limit + 1);
    auto const last_day = fmt::format("(CASE WHEN ?{0} < ?{1} + ?{2} THEN NULL ELSE {3} / {4} END)", limit + 3, limit,
                                      limit + 1, needed, kKeyedIds);
    // The matches up to the end of that day, and those of no day, which
    // the index gives last.
    auto const days = list.index.latest_first
        ? fmt::format("{} >= ifnull({} * {}, 0)", key, last_day, kKeyedIds)
        : fmt::format("{} < ifnull(({} + 1) * {}, 9223372036854775807)", key, last_day, kKeyedIds);
    // Where the filters read kept facts, the matches they leave out of
    // those days are not looked up in the list's tables.
    auto const unmarked_of_days = filtered_in_facts(list)
        ? fmt::format("SELECT {} AS id FROM {}", id_of_key(list, key), unmarked_filtered_matches(list, index))
        : unmarked_matches(list, lettered);
    auto const candidates = fmt::format("{} AND {} UNION ALL SELECT changed.id FROM {}", unmarked_of_days, days,
                                        marked_matches(list));
    return fmt::format("SELECT {} {} WHERE {} IN ({}) AND ({}) {} LIMIT ?{} OFFSET ?{}", list.record, list.from,
                       list.index.id, candidates, plain_filters(list), plain_order(list), limit, limit + 1);
}

std::string walked_window_sql(ListDescription const& list)
{
    auto const folded = list.next_parameter + 2;
    auto const kept_text_holds = fmt::format(
        "CASE WHEN {0} IN (SELECT id FROM list_search_changed WHERE list = '{1}') THEN instr({2}, ?{3}) > 0 "
        "ELSE instr((SELECT c0 FROM {1}_content WHERE id = {4}), ?{3}) > 0 END",
        list.index.id, list.index.name, searched_text_sql(list), folded, key_of_id(list, list.index.id));
    auto const unkept = unkept_cells_test(list);
    // The walk's rows are counted as their text holds (walk_found): a row
    // the filters then drop makes the walk only look closer to its end.
    return fmt::format("SELECT {} {} WHERE walk_found({}{}) AND ({}) {} LIMIT ?{} OFFSET ?{}", list.record, list.from,
                       kept_text_holds, unkept, plain_filters(list), plain_order(list), list.next_parameter,
                       list.next_parameter + 1);
}

Result<IndexedPlan> counted_plan(Connection& connection, ListDescription const& list, ListWindow const& window,
                                 std::int64_t total)
{
    auto const rows = TRY(count_rows(connection, fmt::format("SELECT COUNT(*) FROM {}_docsize", list.index.name)));
    auto const wanted = window.offset + window.limit;
    auto const walked_rows = static_cast<double>(wanted) * static_cast<double>(rows)
        / static_cast<double>(std::max<std::int64_t>(total, 1));
    return IndexedPlan { .walked = walked_rows < static_cast<double>(total), .total = total, .wanted = wanted };
}

namespace {

// The window of the ids of the kept facts that pass `kept` (a condition on
// them) in the list's order, and the list's rows of those ids.
std::string window_through_facts(ListDescription const& list, std::string const& kept)
{
    return fmt::format("SELECT {} {} WHERE {} IN (SELECT facts.id FROM {} facts WHERE {} {} LIMIT ?{} OFFSET ?{}) {}",
                       list.record, list.from, list.index.id, facts_table(list), kept, kept_order(list),
                       list.next_parameter, list.next_parameter + 1, plain_order(list));
}

WindowStatements through_facts(ListDescription const& list)
{
    auto const filters = "(" + kept_filters(list) + ")";
    return {
        .window = window_through_facts(list, filters),
        // Bound as the plain count is, the search (?1) none.
        .count = fmt::format("SELECT COUNT(*) AS total FROM {} facts WHERE ?1 IS NULL AND {}", facts_table(list),
                             filters),
    };
}

} // namespace

void WindowStatements::make_windowed(std::function<std::string(std::string const&)> const& windowed)
{
    for (auto* statement :
         { &window, &indexed_window[0], &indexed_window[1], &walked_window, &ordered_window[0], &ordered_window[1] })
        if (!statement->empty())
            *statement = windowed(*statement);
}

IndexedStatements::IndexedStatements(ListDescription const& list,
                                     std::function<std::string(std::string const&)> const& windowed)
    : WindowStatements { .window = window_sql(list),
                         .count = count_sql(list),
                         .indexed_window = { indexed_window_sql(list, false), indexed_window_sql(list, true) },
                         .indexed_count = { indexed_count_sql(list, false), indexed_count_sql(list, true) },
                         .walked_window = walked_window_sql(list),
                         .ordered_window = { ordered_window_sql(list, false), ordered_window_sql(list, true) } }
    , unfiltered_count(unfiltered_count_sql(list, std::nullopt))
    , unfiltered_indexed_count { unfiltered_count_sql(list, false), unfiltered_count_sql(list, true) }
    , counted_in_kept_texts(counted_by_kept_texts(list))
{
    // Only where the kept rows are the listed ones do the facts count them.
    if (filtered_in_facts(list))
        facts = through_facts(list);
    if (!windowed)
        return;
    make_windowed(windowed);
    if (facts)
        facts->make_windowed(windowed);
}

namespace {

struct KeptTrigger {
    std::string name;
    std::string sql;
    bool operator==(KeptTrigger const&) const = default;
};

// The list's triggers as the file holds them.
constexpr char const* kTriggersOf = "SELECT name, sql FROM sqlite_schema WHERE type = 'trigger' "
                                    "AND name LIKE ? || '\\_%' ESCAPE '\\' ORDER BY name";

Result<std::vector<KeptTrigger>> triggers_in_file(Connection& connection, ListDescription const& list)
{
    return connection.query<KeptTrigger>(
        kTriggersOf, [](Row const& row) { return KeptTrigger { .name = row.text("name"), .sql = row.text("sql") }; },
        std::string(list.index.name));
}

std::vector<KeptTrigger> made_trigger_list(ListDescription const& list)
{
    std::vector<KeptTrigger> triggers;
    for (auto const& source : list.index.sources)
        for (auto const event : kEvents)
            triggers.push_back({ .name = trigger_name(list, source, event), .sql = trigger_sql(list, source, event) });
    std::sort(triggers.begin(), triggers.end(), [](auto const& a, auto const& b) { return a.name < b.name; });
    return triggers;
}

Result<std::optional<std::string>> kept_stamp(Connection& connection, ListDescription const& list)
{
    return connection.query_optional<std::string>("SELECT made FROM list_search_made WHERE list = ?", read<std::string>,
                                                  std::string(list.index.name));
}

Result<bool> holds_table(Connection& connection, std::string_view name)
{
    return TRY(count_rows(connection, "SELECT COUNT(*) FROM sqlite_schema WHERE type = 'table' AND name = ?",
                          std::string(name)))
        > 0;
}

// Whether the file keeps the list as this program makes it, in the desktop
// language in force: then a start writes nothing.
Result<bool> kept_as_made(Connection& connection, ListDescription const& list, std::string const& made, KeptWhen when)
{
    auto const tables = TRY(count_rows(connection,
                                       "SELECT COUNT(*) FROM sqlite_schema WHERE type = 'table' "
                                       "AND name IN ('list_search_changed', 'list_search_made')"));
    if (tables != 2)
        return false;
    return made_alike(TRY(kept_stamp(connection, list)), made, when)
        && TRY(triggers_in_file(connection, list)) == made_trigger_list(list);
}

// Whether the list's texts are whole and in the desktop language in force,
// as the kept list of its table makes them: lists that share a kept table
// read it as one of them keeps it.
Result<bool> texts_made(Connection& connection, ListDescription const& list)
{
    auto const* kept = kept_list_named(list.index.name);
    if (!kept)
        return false;
    if (!TRY(holds_table(connection, "list_search_made")))
        return false;
    if (TRY(kept_stamp(connection, *kept)) != made_from(*kept))
        return false;
    // Texts keyed by day hold no row of an id their keys cannot hold.
    return !keyed_by_day(*kept)
        || TRY(count_rows(
               connection,
               fmt::format("SELECT EXISTS (SELECT 1 FROM {} WHERE id < 0 OR id >= {})", keys_table(*kept), kKeyedIds)))
        == 0;
}

// The next step of a making: the id of its last row, none when no row is
// left, and how many rows it writes.
struct MadeStep {
    std::optional<std::int64_t> last;
    std::int64_t rows;
};

} // namespace

Result<std::optional<TextsMaking>> begin_making(Pool& pool, ListDescription const& list, KeptWhen when)
{
    follow_writes_of(list);
    auto const made = made_from(list);
    {
        auto connection = TRY(pool.acquire());
        if (TRY(kept_as_made(*connection, list, made, when)))
            return std::nullopt;
    }
    return with_write_transaction(pool, [&](WriteTransaction& transaction) -> Result<std::optional<TextsMaking>> {
        TRY(transaction.execute(kChangedTable));
        TRY(transaction.execute(kMadeTable));
        // Every trigger of the list's name is made again where one differs,
        // so that none of another body, from a restored file, ever runs.
        if (TRY(triggers_in_file(transaction, list)) != made_trigger_list(list)) {
            for (auto const& trigger : TRY(triggers_in_file(transaction, list)))
                TRY(transaction.execute("DROP TRIGGER IF EXISTS \"" + trigger.name + "\""));
            for (auto const& statement : made_triggers(list))
                TRY(transaction.execute(statement));
        }
        auto const kept = TRY(kept_stamp(transaction, list));
        if (made_alike(kept, made, when))
            return std::nullopt;
        // Texts of the same statements are written over a step at a time,
        // with no change of the schema that other connections read.
        if (!made_by_same_statements(kept, made) || !TRY(holds_table(transaction, list.index.name)))
            for (auto const& statement : made_table(list))
                TRY(transaction.execute(statement));
        TRY(transaction.execute(fmt::format("DELETE FROM list_search_changed WHERE list = '{}'", list.index.name)));
        TRY(transaction.execute("INSERT OR REPLACE INTO list_search_made (list, made) VALUES (?, ?)",
                                std::string(list.index.name), in_making(made)));
        return TextsMaking { .list = &list, .made = made, .after = std::nullopt };
    });
}

Result<std::int64_t> rows_of(Pool& pool, ListDescription const& list)
{
    auto connection = TRY(pool.acquire());
    return count_rows(*connection, fmt::format("SELECT COUNT(DISTINCT {}) {}", list.index.id, list.from));
}

Result<std::int64_t> make_next_texts(Pool& pool, TextsMaking& making, std::int64_t rows)
{
    auto const& list = *making.list;
    auto const after = making.after.value_or(std::numeric_limits<std::int64_t>::min());
    auto const step = TRY(with_write_transaction(pool, [&](WriteTransaction& transaction) -> Result<MadeStep> {
        auto const next = TRY(query_one<MadeStep>(
            transaction, step_rows_sql(list),
            [](Row const& row) {
                return MadeStep { .last = row.optional_integer("step_last"), .rows = row.integer("step_rows") };
            },
            after, rows));
        if (!next.last) {
            for (auto const& statement : texts_after(list))
                TRY(transaction.execute(statement, after));
            // Texts that a change of language overtook are made again.
            if (made_from(list) == making.made)
                TRY(transaction.execute("INSERT OR REPLACE INTO list_search_made (list, made) VALUES (?, ?)",
                                        std::string(list.index.name), making.made));
            return next;
        }
        for (auto const& statement : step_texts(list))
            TRY(transaction.execute(statement, after, *next.last));
        return next;
    }));
    if (step.last)
        making.after = step.last;
    return step.rows;
}

Result<void> keep_list_index(Pool& pool, ListDescription const& list, KeptWhen when)
{
    auto making = TRY(begin_making(pool, list, when));
    if (!making)
        return {};
    while (TRY(make_next_texts(pool, *making, kRowsAStep)) > 0) { }
    return {};
}

KeptTextsRead::KeptTextsRead(Connection* opened, bool made)
    : m_opened(opened)
    , m_made(made)
{
}

Result<KeptTextsRead> KeptTextsRead::begin(Connection& connection, ListDescription const& list)
{
    auto* const opened = connection.in_transaction() ? nullptr : &connection;
    if (opened)
        TRY(connection.begin_read());
    KeptTextsRead read(opened, false);
    read.m_made = TRY(texts_made(connection, list));
    return read;
}

KeptTextsRead::KeptTextsRead(KeptTextsRead&& other) noexcept
    : m_opened(std::exchange(other.m_opened, nullptr))
    , m_made(other.m_made)
{
}

KeptTextsRead::~KeptTextsRead()
{
    // A statement cut short may have ended the transaction already.
    if (m_opened && m_opened->in_transaction())
        (void)m_opened->rollback();
}

std::optional<IndexedSearch> KeptTextsRead::indexed_search(std::string_view search) const
{
    if (!m_made)
        return std::nullopt;
    return db::indexed_search(search);
}

Result<void> drop_unmade_triggers(Pool& pool, std::span<ListDescription const* const> lists)
{
    std::vector<std::string> made;
    for (auto const* list : lists)
        for (auto const& trigger : made_trigger_list(*list))
            made.push_back(trigger.name);
    auto const unmade = [&](Connection& connection) -> Result<std::vector<std::string>> {
        auto names = TRY(connection.query<std::string>(
            "SELECT name FROM sqlite_schema WHERE type = 'trigger' AND name LIKE 'list\\_search\\_%' ESCAPE '\\'",
            read<std::string>));
        std::erase_if(names, [&](auto const& name) { return std::ranges::find(made, name) != made.end(); });
        return names;
    };
    {
        auto connection = TRY(pool.acquire());
        if (TRY(unmade(*connection)).empty())
            return {};
    }
    return with_write_transaction(pool, [&](WriteTransaction& transaction) -> Result<void> {
        for (auto const& name : TRY(unmade(transaction)))
            TRY(transaction.execute("DROP TRIGGER IF EXISTS \"" + name + "\""));
        return {};
    });
}

Result<void> rewrite_changed_texts(Connection& transaction)
{
    // A file whose lists are not kept (yet) has no marks to write.
    auto const kept = TRY(count_rows(
        transaction, "SELECT COUNT(*) FROM sqlite_schema WHERE type = 'table' AND name = 'list_search_changed'"));
    if (kept == 0)
        return {};
    auto const changed = TRY(
        transaction.query<std::string>("SELECT DISTINCT list FROM list_search_changed", read<std::string>));
    for (auto const* list : indexed_lists()) {
        auto const& name = list->index.name;
        if (std::find(changed.begin(), changed.end(), name) == changed.end())
            continue;
        auto const rows = fmt::format("SELECT id FROM list_search_changed WHERE list = '{}'", name);
        for (auto const& statement :
             texts_written(*list, "{0} IN (" + rows + ")", fmt::format("{} IN ({})", list->index.id, rows)))
            TRY(transaction.execute(statement));
        TRY(transaction.execute(fmt::format("DELETE FROM list_search_changed WHERE list = '{}'", name)));
    }
    return {};
}

} // namespace quorbel::db
