#include "repositories/audit_log_repository.hpp"

#include "db/list_search_index.hpp"
#include "db/row_reading.hpp"

#include <array>

namespace quorbel::audit_log_repository {

namespace {

// No page shows the journal: its reader sees the record as it is, the
// stored time included ("2026-12-17 08:30:00.000"), and searches those
// texts. Its columns are headed by the record's own field names.
constexpr std::array kJournalColumns {
    db::ListColumn { .heading = "table_name", .kind = db::CellKind::text, .source = "table_name" },
    db::ListColumn { .heading = "record_id", .kind = db::CellKind::text, .source = "record_id" },
    db::ListColumn { .heading = "operation", .kind = db::CellKind::text, .source = "operation" },
    db::ListColumn { .heading = "created_at", .kind = db::CellKind::text, .source = "created_at" },
};

std::string const kJournalRecord = db::columns_of<AuditLog>();

// Every write journals its change: the kept text is its row's.
constexpr std::array kJournalSources {
    db::KeptSource { .table = "audit_logs", .rows = "SELECT {row}.id" },
};

constexpr db::ListIndex kJournalIndex { .name = "list_search_journal",
                                        .id = "audit_logs.id",
                                        .sources = kJournalSources };

// The journal of one record (?2 its table, ?3 its id), read through the
// index of the records' rows, which a filter that may be NULL keeps the
// planner from.
db::ListDescription const journal_of_record {
    .record = kJournalRecord,
    .from = "FROM audit_logs",
    .columns = kJournalColumns,
    .filters = "table_name = ?2 AND record_id = ?3 AND (?4 IS NULL OR operation = ?4) "
               "AND (?5 IS NULL OR user_id = ?5)",
    .order = "ORDER BY created_at DESC, id DESC",
    .next_parameter = 6,
    .index = kJournalIndex,
};

} // namespace

// Latest first, the id breaking ties. The filters, each NULL when not
// given: the table (?2), the record (?3), the operation (?4), the user (?5).
db::ListDescription const journal_list {
    .record = kJournalRecord,
    .from = "FROM audit_logs",
    .columns = kJournalColumns,
    .filters = "(?2 IS NULL OR table_name = ?2) AND (?3 IS NULL OR record_id = ?3) "
               "AND (?4 IS NULL OR operation = ?4) AND (?5 IS NULL OR user_id = ?5)",
    .order = "ORDER BY created_at DESC, id DESC",
    .next_parameter = 6,
    .index = kJournalIndex,
};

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
    static db::IndexedStatements const every_record(journal_list);
    static db::IndexedStatements const one_record(journal_of_record);
    auto const& statements = query.tableName && query.recordId ? one_record : every_record;
    auto const search = db::indexed_search(window.search);
    // An indexed search binds the index's query first and the search
    // lower-cased after the window (its count skips the window's two).
    auto const bound = search ? std::optional(search->bound) : std::nullopt;
    auto const filtered = [&](std::string const& sql, auto const&... after) {
        return connection.query<AuditLog>(sql, db::read<AuditLog>, bound, query.tableName, query.recordId,
                                          query.operation, query.userId, after...);
    };
    AuditLogWindow answer;
    answer.rows = TRY(
        search ? filtered(statements.indexed_window[search->scanned], window.limit, window.offset, search->folded)
               : filtered(statements.window, window.limit, window.offset));
    if (auto const told = window.count_told_by(answer.rows.size()))
        answer.total = told->total;
    else
        answer.total = search
            ? TRY(db::count_rows(connection, statements.indexed_count[search->scanned], bound, query.tableName,
                                 query.recordId, query.operation, query.userId, nullptr, nullptr, search->folded))
            : TRY(db::count_rows(connection, statements.count, bound, query.tableName, query.recordId, query.operation,
                                 query.userId));
    return answer;
}

} // namespace quorbel::audit_log_repository
