#include "repositories/audit_log_repository.hpp"

namespace quorbel::audit_log_repository {

Result<std::int64_t> insert(db::Connection& transaction, std::string_view table_name, std::int64_t record_id,
                            std::string_view operation, std::int64_t user_id)
{
    TRY(transaction.execute("INSERT INTO audit_logs (table_name, record_id, operation, user_id) VALUES (?, ?, ?, ?)",
                            table_name, record_id, operation, user_id));
    return transaction.last_insert_id();
}

Result<void> delete_for_record(db::Connection& transaction, std::string_view table_name, std::int64_t record_id)
{
    TRY(transaction.execute("DELETE FROM audit_logs WHERE table_name = ? AND record_id = ?", table_name, record_id));
    return {};
}

Result<std::vector<AuditLog>> get_all(db::Connection& connection)
{
    return connection.query<AuditLog>(
        "SELECT id, table_name, record_id, operation, old_values, new_values, user_id, created_at "
        "FROM audit_logs ORDER BY created_at ASC",
        [](db::Row const& row) {
            return AuditLog {
                .id = row.integer("id"),
                .table_name = row.text("table_name"),
                .record_id = row.text("record_id"),
                .operation = row.text("operation"),
                .old_values = row.optional_text("old_values"),
                .new_values = row.optional_text("new_values"),
                .user_id = row.optional_integer("user_id"),
                .created_at = row.text("created_at"),
            };
        });
}

} // namespace quorbel::audit_log_repository
