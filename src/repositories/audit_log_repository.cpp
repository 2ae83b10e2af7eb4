#include "repositories/audit_log_repository.hpp"

#include "db/row_reading.hpp"

namespace quorbel::audit_log_repository {

namespace {

// Each filter is a bound parameter whether given or not: a filter that is
// not given reads "?n IS NULL", so that a given one is a plain comparison
// the indexes serve. ?1 is the search's pattern, ?2 .. ?5 the filters.
std::string matching_sql(AuditLogQuery const& query, ListWindow const& window)
{
    auto const condition = [](bool given, std::string_view when_given, std::string_view parameter) {
        return given ? std::string(when_given) : std::string(parameter) + " IS NULL";
    };
    return " WHERE "
         + condition(!window.search.empty(),
                     "(table_name LIKE ?1 ESCAPE '\\' OR record_id LIKE ?1 ESCAPE '\\' "
                     "OR operation LIKE ?1 ESCAPE '\\' OR created_at LIKE ?1 ESCAPE '\\')",
                     "?1")
         + " AND " + condition(query.tableName.has_value(), "table_name = ?2", "?2")
         + " AND " + condition(query.recordId.has_value(), "record_id = ?3", "?3")
         + " AND " + condition(query.operation.has_value(), "operation = ?4", "?4")
         + " AND " + condition(query.userId.has_value(), "user_id = ?5", "?5");
}

} // namespace

Result<std::int64_t> insert(db::Connection& transaction, std::string_view table_name, std::int64_t record_id,
                            std::string_view operation, std::int64_t user_id)
{
    TRY(transaction.execute("INSERT INTO audit_logs (table_name, record_id, operation, user_id) VALUES (?, ?, ?, ?)",
                            table_name, record_id, operation, user_id));
    return transaction.last_insert_id();
}

Result<void> Journal::record(db::Connection& transaction, std::int64_t record_id, std::string_view operation) const
{
    TRY(insert(transaction, table, record_id, operation, user_id));
    return {};
}

Result<void> delete_for_record(db::Connection& transaction, std::string_view table_name, std::int64_t record_id)
{
    TRY(transaction.execute("DELETE FROM audit_logs WHERE table_name = ? AND record_id = ?", table_name, record_id));
    return {};
}

Result<std::vector<AuditLog>> get_all(db::Connection& connection)
{
    return connection.query<AuditLog>(
        "SELECT " + db::columns_of<AuditLog>() + " FROM audit_logs ORDER BY created_at ASC",
        db::read<AuditLog>);
}

Result<std::vector<AuditLog>> get_window(db::Connection& connection, AuditLogQuery const& query, ListWindow const& window)
{
    return connection.query<AuditLog>("SELECT " + db::columns_of<AuditLog>() + " FROM audit_logs"
                                          + matching_sql(query, window)
                                          + " ORDER BY created_at DESC, id DESC LIMIT ?6 OFFSET ?7",
                                      db::read<AuditLog>, window.search_pattern(), query.tableName, query.recordId,
                                      query.operation, query.userId, window.limit, window.offset);
}

Result<std::int64_t> count_matching(db::Connection& connection, AuditLogQuery const& query, ListWindow const& window)
{
    return db::count_rows(connection, "SELECT COUNT(*) AS total FROM audit_logs" + matching_sql(query, window),
                          window.search_pattern(), query.tableName, query.recordId, query.operation, query.userId);
}

} // namespace quorbel::audit_log_repository
