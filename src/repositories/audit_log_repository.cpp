#include "repositories/audit_log_repository.hpp"

#include "db/row_reading.hpp"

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
        "SELECT " + db::columns_of<AuditLog>() + " FROM audit_logs ORDER BY created_at ASC",
        db::read<AuditLog>);
}

} // namespace quorbel::audit_log_repository
