#pragma once

#include "db/list_description.hpp"
#include "db/sqlite_connection.hpp"
#include "db/write_transaction.hpp"
#include "records/audit_log_records.hpp"
#include "records/list_window.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace quorbel::audit_log_repository {

inline constexpr std::string_view kInsert = "INSERT";
inline constexpr std::string_view kUpdate = "UPDATE";
// Deactivations are journalled as deletions too.
inline constexpr std::string_view kDelete = "DELETE";

// The audit rows of a write on one table, under the acting user: every audit
// row is written through `record`, on the connection of the write's open
// transaction and at the point the write changes the record, so the row is
// stored with its change or not at all and the journal keeps the order of
// the changes.
struct Journal {
    std::string_view table;
    std::int64_t user_id {};

    Result<void> record(db::WriteTransaction& transaction, std::int64_t record_id, std::string_view operation) const;
};

// Runs on the connection of the caller's open transaction, so a failed audit
// row fails the change it belongs to.
Result<std::int64_t> insert(db::WriteTransaction& transaction, std::string_view table_name, std::int64_t record_id,
                            std::string_view operation, std::int64_t user_id);
Result<void> delete_for_record(db::WriteTransaction& transaction, std::string_view table_name, std::int64_t record_id);
Result<std::vector<AuditLog>> get_all(db::Connection& connection);
// The journal as its window reads it: each row's table, record, operation
// and time searched as stored.
extern db::ListDescription const journal_list;
// The rows that match the query's filters and the window's search, latest
// first (`id` breaks ties), with the count of every match.
Result<AuditLogWindow> get_window(db::Connection& connection, AuditLogQuery const& query, ListWindow const& window);

} // namespace quorbel::audit_log_repository
