#include "repositories/audit_log_repository.hpp"

#include "db/row_reading.hpp"
#include "db/search_functions.hpp"
#include "db/window_count.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

namespace quorbel::audit_log_repository {

namespace {

// The journal's table names, read from the index one name at a time, so that
// a search tests each name once rather than on every row.
constexpr std::string_view kJournalTables
    = "WITH RECURSIVE journal_tables (name) AS (SELECT min(table_name) FROM audit_logs UNION ALL "
      "SELECT (SELECT min(table_name) FROM audit_logs WHERE table_name > name) FROM journal_tables "
      "WHERE name IS NOT NULL) ";

// The operations that contain the search, tested once: the journal holds no
// other (its CHECK).
std::string searched_operations()
{
    return "SELECT column1 FROM (VALUES ('" + std::string(kInsert) + "'), ('" + std::string(kUpdate) + "'), ('"
        + std::string(kDelete) + "')) WHERE column1 LIKE ?1 ESCAPE '\\'";
}

// The columns of a row that may hold the search besides its table and
// operation, judged once from the search's text, so that a statement tests
// only those: a record's id is a whole number's text, and a time is stored
// as "2026-12-17 08:30:00.000".
struct SearchedColumns {
    bool record_id = false;
    // The search can only begin a stored time: the rows of one range of the
    // time index, from its date.
    bool created_at_range = false;
    // The search may lie further within a stored time: every time is tested.
    bool created_at = false;

    // A time's beginning that holds more than digits ("2024-05-0") is no
    // record id, and no table's or operation's name holds its "-": its rows
    // lie in one range of the time index alone.
    bool time_range_only() const { return created_at_range && !record_id; }
};

SearchedColumns searched_columns(std::string_view search)
{
    auto const place = db::place_in_stored_date(search);
    auto const is_digit = [](char character) { return character >= '0' && character <= '9'; };
    return { .record_id = !search.empty() && std::ranges::all_of(search, is_digit),
             .created_at_range = place == db::StoredDatePlace::beginning_only,
             .created_at = place == db::StoredDatePlace::further_in };
}

// A search that can only begin a stored time holds no character the pattern
// escapes: the pattern's text without its wildcards is the search, and its
// first ten characters (at most the date, which has no "T" to fold) bound
// the range of times that begin with it.
constexpr std::string_view kSearchedDate = "substr(trim(?1, '%'), 1, 10)";

// One column's test of the search and the rows it reads: a time range
// through the time index, a gated scan that a search holding no operation
// skips, the rows the text search index finds.
struct ColumnTest {
    std::string from;
    std::string test;
    // Its rows are read in the time index's order: a range of times. A scan
    // is sorted instead, as walking the time index to find its few rows
    // would read every row in the index's order.
    bool time_range = false;
    // Where the column's matches are gathered, the rows that may match,
    // found through an index; none when its rows are read as `from` says.
    std::string candidates {};

    std::string gathered_test() const { return candidates.empty() ? test : candidates + " AND " + test; }
};

std::vector<ColumnTest> column_tests(std::string_view search)
{
    auto const columns = searched_columns(search);
    std::vector<ColumnTest> tests {
        { "audit_logs", "table_name IN (SELECT name FROM journal_tables WHERE name LIKE ?1 ESCAPE '\\')" },
        { db::gated("EXISTS (" + searched_operations() + ")", "audit_logs"),
          "operation IN (" + searched_operations() + ")" },
    };
    // Digits have no case: SQLite's own GLOB matches them as LIKE does, and
    // costs less on every row. A search of three digits or more finds its
    // rows through the record ids' text search index. A shorter one has no
    // trigram: the record index holds every record id in fewer pages than
    // the rows do, so it is read whole instead of them, and only a matching
    // row's time is then read.
    if (columns.record_id) {
        std::string const record_id_test = "record_id GLOB '*' || trim(?1, '%') || '*'";
        if (db::search_trigrams_of(search))
            tests.push_back(
                { "audit_logs", record_id_test, false,
                  "id IN (" + db::rows_with_text(true, "audit_record_search", "audit_logs", "record_id") + ")" });
        else
            tests.push_back({ "audit_logs INDEXED BY idx_audit_logs_record", record_id_test });
    }
    // Past the date, the range holds times that begin with the date only.
    if (columns.created_at_range)
        tests.push_back({ "audit_logs",
                          fmt::format("created_at >= {0} AND created_at < {0} || '~'{1}", kSearchedDate,
                                      search.size() > 10 ? " AND created_at LIKE ?1 ESCAPE '\\'" : ""),
                          true });
    if (columns.created_at)
        tests.push_back({ "audit_logs", "created_at LIKE ?1 ESCAPE '\\'" });
    return tests;
}

// Each filter is a bound parameter whether given or not: a filter that is
// not given reads "?n IS NULL", so that a given one is a plain comparison
// the indexes serve. ?1 is the search's pattern, ?2 .. ?5 the filters. The
// statement begins with kJournalTables.
std::string filters_sql(AuditLogQuery const& query)
{
    auto const condition = [](bool given, std::string const& when_given, std::string_view parameter) {
        return given ? when_given : std::string(parameter) + " IS NULL";
    };
    return condition(query.tableName.has_value(), "table_name = ?2", "?2") + " AND "
        + condition(query.recordId.has_value(), "record_id = ?3", "?3") + " AND "
        + condition(query.operation.has_value(), "operation = ?4", "?4") + " AND "
        + condition(query.userId.has_value(), "user_id = ?5", "?5");
}

// The search tested on each row, for a walk of the journal in its order.
std::string matching_sql(AuditLogQuery const& query, ListWindow const& window)
{
    if (window.search.empty())
        return " WHERE ?1 IS NULL AND " + filters_sql(query);
    std::vector<std::string> tests;
    for (auto const& column : column_tests(window.search))
        tests.push_back("(" + column.test + ")");
    return fmt::format(" WHERE ({}) AND {}", fmt::join(tests, " OR "), filters_sql(query));
}

// The same by the ids of the matching rows, each column's found through its
// own index or scan: for a search whose matches are gathered.
std::string matching_ids_sql(AuditLogQuery const& query, ListWindow const& window)
{
    std::vector<std::string> sources;
    for (auto const& column : column_tests(window.search))
        sources.push_back(
            fmt::format("SELECT id FROM {} WHERE {} AND {}", column.from, column.gathered_test(), filters_sql(query)));
    return fmt::format(" WHERE id IN ({})", fmt::join(sources, " UNION "));
}

constexpr std::string_view kLatestFirst = " ORDER BY created_at DESC, id DESC";

// How often a search finds its text is judged on the latest 200 rows: on 10
// of them (5 %) or more, its window lies among the latest rows, found by
// walking the journal latest first, and the count runs alone. Testing more
// rows to judge costs more than a window's own statements.
constexpr std::string_view kLatestRows = "(SELECT * FROM audit_logs ORDER BY created_at DESC, id DESC LIMIT 200)";
constexpr std::int64_t kOftenFound = 10;

// The window of the matching rows, latest first (?6 and ?7).
Result<std::vector<AuditLog>> window_of(db::Connection& connection, AuditLogQuery const& query,
                                        ListWindow const& window)
{
    return connection.query<AuditLog>(std::string(kJournalTables) + "SELECT " + db::columns_of<AuditLog>()
                                          + " FROM audit_logs" + matching_sql(query, window) + std::string(kLatestFirst)
                                          + " LIMIT ?6 OFFSET ?7",
                                      db::read<AuditLog>, window.search_pattern(), query.tableName, query.recordId,
                                      query.operation, query.userId, window.limit, window.offset);
}

// Whether kOftenFound of the latest rows match: the rows are tested until
// that many are found.
Result<bool> often_among_latest(db::Connection& connection, AuditLogQuery const& query, ListWindow const& window)
{
    auto const found = TRY(db::count_rows(
        connection,
        std::string(kJournalTables) + "SELECT COUNT(*) AS total FROM (SELECT 1 FROM " + std::string(kLatestRows)
            + matching_sql(query, window) + " LIMIT " + std::to_string(kOftenFound) + ")",
        window.search_pattern(), query.tableName, query.recordId, query.operation, query.userId));
    return found >= kOftenFound;
}

// How many rows match, for a window that came with `rows` rows.
// `matching` is matching_sql or matching_ids_sql.
Result<WindowCount> count_of_window(db::Connection& connection, AuditLogQuery const& query, ListWindow const& window,
                                    std::size_t rows, std::string const& matching)
{
    return db::count_window(connection, std::string(kJournalTables) + "SELECT 1 FROM audit_logs" + matching, window,
                            rows, window.search_pattern(), query.tableName, query.recordId, query.operation,
                            query.userId);
}

Result<AuditLogWindow> walked_window(db::Connection& connection, AuditLogQuery const& query, ListWindow const& window)
{
    auto rows = TRY(window_of(connection, query, window));
    auto const count = TRY(count_of_window(connection, query, window, rows.size(), matching_sql(query, window)));
    return AuditLogWindow { count, std::move(rows) };
}

// A search that finds its text seldom reads each column's matches through
// its own index or scan, once: together they hold the window's rows and
// tell how many rows match. A range of times is read twice instead, in the
// time index's order: its latest offset + limit matches for the window, so
// that the window sorts no more of its times than it may show, and all of
// them by their ids alone for the count, beside the other columns' matches
// that lie outside the range, which are few, instead of merged with them.
// The window is the latest of them, each row carrying how many there are.
Result<AuditLogWindow> sorted_window(db::Connection& connection, AuditLogQuery const& query, ListWindow const& window)
{
    std::vector<std::string> gathered;
    std::string range_latest;
    std::string counted = "(SELECT COUNT(*) FROM found)";
    for (auto const& column : column_tests(window.search)) {
        auto const read = fmt::format("FROM {} WHERE {} AND {}", column.from, column.gathered_test(),
                                      filters_sql(query));
        if (column.time_range) {
            range_latest = fmt::format(" UNION SELECT * FROM (SELECT id, created_at {}{} LIMIT ?6 + ?7)", read,
                                       kLatestFirst);
            counted = fmt::format("((SELECT COUNT(*) {}) + (SELECT COUNT(*) FROM found WHERE NOT ({})))", read,
                                  column.test);
        } else {
            gathered.push_back(fmt::format("SELECT id, created_at {}", read));
        }
    }
    auto const sql = fmt::format("{}, found AS MATERIALIZED (SELECT id, created_at FROM ({})), "
                                 "matches AS (SELECT id, created_at FROM (SELECT id, created_at FROM found{}){} "
                                 "LIMIT ?6 OFFSET ?7) "
                                 "SELECT {}, {} AS {} "
                                 "FROM matches m JOIN audit_logs a ON a.id = m.id "
                                 "ORDER BY m.created_at DESC, m.id DESC",
                                 kJournalTables, fmt::join(gathered, " UNION "), range_latest, kLatestFirst,
                                 db::columns_of<AuditLog>("a"), counted, db::kMatchingRowsColumn);
    AuditLogWindow answer;
    auto const count_empty = [&](std::size_t none) {
        return count_of_window(connection, query, window, none, matching_ids_sql(query, window));
    };
    static_cast<WindowCount&>(answer) = TRY(db::for_each_counted_row(
        connection, sql, [&](db::Row const& row) { answer.rows.push_back(db::read<AuditLog>(row)); }, count_empty,
        window.search_pattern(), query.tableName, query.recordId, query.operation, query.userId, window.limit,
        window.offset));
    return answer;
}

} // namespace

Result<std::int64_t> insert(db::WriteTransaction& transaction, std::string_view table_name, std::int64_t record_id,
                            std::string_view operation, std::int64_t user_id)
{
    TRY(transaction.execute("INSERT INTO audit_logs (table_name, record_id, operation, user_id) VALUES (?, ?, ?, ?)",
                            table_name, record_id, operation, user_id));
    return transaction.last_insert_id();
}

Result<void> Journal::record(db::WriteTransaction& transaction, std::int64_t record_id,
                             std::string_view operation) const
{
    TRY(insert(transaction, table, record_id, operation, user_id));
    return {};
}

Result<void> delete_for_record(db::WriteTransaction& transaction, std::string_view table_name, std::int64_t record_id)
{
    TRY(transaction.execute("DELETE FROM audit_logs WHERE table_name = ? AND record_id = ?", table_name, record_id));
    return {};
}

Result<std::vector<AuditLog>> get_all(db::Connection& connection)
{
    return connection.query<AuditLog>(
        "SELECT " + db::columns_of<AuditLog>() + " FROM audit_logs ORDER BY created_at ASC", db::read<AuditLog>);
}

Result<AuditLogWindow> get_window(db::Connection& connection, AuditLogQuery const& query, ListWindow const& window)
{
    if (window.search.empty())
        return walked_window(connection, query, window);
    // Read from its range, a time's beginning costs what its window and
    // count read, wherever the range lies: judging it first would cost more.
    if (!searched_columns(window.search).time_range_only() && TRY(often_among_latest(connection, query, window)))
        return walked_window(connection, query, window);
    return sorted_window(connection, query, window);
}

} // namespace quorbel::audit_log_repository
