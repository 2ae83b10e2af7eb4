#include "repositories/audit_log_repository.hpp"

#include "db/row_reading.hpp"
#include "db/window_count.hpp"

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

// Each filter is a bound parameter whether given or not: a filter that is
// not given reads "?n IS NULL", so that a given one is a plain comparison
// the indexes serve. ?1 is the search's pattern, ?2 .. ?5 the filters. The
// statement begins with kJournalTables.
std::string matching_sql(AuditLogQuery const& query, ListWindow const& window)
{
    auto const condition = [](bool given, std::string const& when_given, std::string_view parameter) {
        return given ? when_given : std::string(parameter) + " IS NULL";
    };
    return " WHERE "
        + condition(!window.search.empty(),
                    "(table_name IN (SELECT name FROM journal_tables WHERE name LIKE ?1 ESCAPE '\\') "
                    "OR operation IN ("
                        + searched_operations()
                        + ") "
                          "OR record_id LIKE ?1 ESCAPE '\\' OR created_at LIKE ?1 ESCAPE '\\')",
                    "?1")
        + " AND " + condition(query.tableName.has_value(), "table_name = ?2", "?2") + " AND "
        + condition(query.recordId.has_value(), "record_id = ?3", "?3") + " AND "
        + condition(query.operation.has_value(), "operation = ?4", "?4") + " AND "
        + condition(query.userId.has_value(), "user_id = ?5", "?5");
}

constexpr std::string_view kLatestFirst = " ORDER BY created_at DESC, id DESC";

// How often a search finds its text is judged on the latest 2,000 rows: on
// 100 of them (5 %) or more, its window lies among the latest rows, found by
// walking the journal latest first, and the count runs alone.
constexpr std::string_view kLatestRows = "(SELECT * FROM audit_logs ORDER BY created_at DESC, id DESC LIMIT 2000)";
constexpr std::int64_t kOftenFound = 100;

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

// How many of the latest rows match.
Result<std::int64_t> count_matching_latest(db::Connection& connection, AuditLogQuery const& query,
                                           ListWindow const& window)
{
    return db::count_rows(connection,
                          std::string(kJournalTables) + "SELECT COUNT(*) AS total FROM " + std::string(kLatestRows)
                              + matching_sql(query, window),
                          window.search_pattern(), query.tableName, query.recordId, query.operation, query.userId);
}

// How many rows match, for a window that came with `rows` rows.
Result<WindowCount> count_of_window(db::Connection& connection, AuditLogQuery const& query, ListWindow const& window,
                                    std::size_t rows)
{
    return db::count_window(
        connection, std::string(kJournalTables) + "SELECT 1 FROM audit_logs" + matching_sql(query, window), window,
        rows, window.search_pattern(), query.tableName, query.recordId, query.operation, query.userId);
}

Result<AuditLogWindow> walked_window(db::Connection& connection, AuditLogQuery const& query, ListWindow const& window)
{
    auto rows = TRY(window_of(connection, query, window));
    auto const count = TRY(count_of_window(connection, query, window, rows.size()));
    return AuditLogWindow { count, std::move(rows) };
}

// A search that finds its text seldom tests every row once: its matches are
// sorted by time rather than the time index walked row by row, and a window
// short of its limit tells the count as well.
Result<AuditLogWindow> sorted_window(db::Connection& connection, AuditLogQuery const& query, ListWindow const& window)
{
    auto const sql = std::string(kJournalTables) + ", matches AS (SELECT id, created_at FROM audit_logs"
        + matching_sql(query, window) + " ORDER BY +created_at DESC, id DESC LIMIT ?6 OFFSET ?7) SELECT "
        + db::columns_of<AuditLog>("a")
        + " FROM matches m JOIN audit_logs a ON a.id = m.id ORDER BY m.created_at DESC, m.id DESC";
    auto rows = TRY(connection.query<AuditLog>(sql, db::read<AuditLog>, window.search_pattern(), query.tableName,
                                               query.recordId, query.operation, query.userId, window.limit,
                                               window.offset));
    auto const count = TRY(count_of_window(connection, query, window, rows.size()));
    return AuditLogWindow { count, std::move(rows) };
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
    if (window.search.empty() || TRY(count_matching_latest(connection, query, window)) >= kOftenFound)
        return walked_window(connection, query, window);
    return sorted_window(connection, query, window);
}

} // namespace quorbel::audit_log_repository
