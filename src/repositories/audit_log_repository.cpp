#include "repositories/audit_log_repository.hpp"

#include "db/list_window_read.hpp"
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
};

// Every write of a record writes its journal's row, the one source of a
// row's kept text.
constexpr std::array kJournalSources { db::KeptSource { .table = "audit_logs", .rows = "SELECT {row}.id" } };

} // namespace

// Latest first, the id breaking ties. The filters, each NULL when not
// given: the table (?2), the record (?3), the operation (?4), the user (?5).
db::ListDescription const journal_list {
    .record = kJournalRecord,
    .from = "FROM audit_logs a",
    .columns = kJournalColumns,
    .filters = "(?2 IS NULL OR table_name = ?2) AND (?3 IS NULL OR record_id = ?3) "
               "AND (?4 IS NULL OR operation = ?4) AND (?5 IS NULL OR user_id = ?5)",
    .order = "ORDER BY created_at DESC, id DESC",
    .next_parameter = 6,
    // Without a filter, every row is listed.
    .fixed_filters = "1",
    .index = { .name = "list_search_journal",
               .id = "a.id",
               .sources = kJournalSources,
               .first_day = "a.created_at",
               .latest_first = true },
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
    if (query.tableName && query.recordId) {
        static std::string const record_rows_sql = db::window_sql(journal_of_record);
        static std::string const record_count_sql = db::count_sql(journal_of_record);
        auto const pattern = window.search_pattern();
        auto rows = TRY(connection.query<AuditLog>(record_rows_sql, db::read<AuditLog>, pattern, query.tableName,
                                                   query.recordId, query.operation, query.userId, window.limit,
                                                   window.offset));
        auto const told = window.count_told_by(rows.size());
        auto const total = told ? told->total
                                : TRY(db::count_rows(connection, record_count_sql, pattern, query.tableName,
                                                     query.recordId, query.operation, query.userId));
        return AuditLogWindow { { total }, std::move(rows) };
    }
    static db::IndexedStatements const statements(journal_list);
    auto const unfiltered = !query.tableName && !query.recordId && !query.operation && !query.userId;
    auto journal = TRY(db::read_record_window<AuditLog>(
        connection, journal_list, statements, { .window = window, .keeps_every_row = unfiltered }, query.tableName,
        query.recordId, query.operation, query.userId));
    return AuditLogWindow { journal.count, std::move(journal.rows) };
}

} // namespace quorbel::audit_log_repository
