#pragma once

#include "records/record.hpp"
#include "records/list_window.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorbel {

struct AuditLog {
    std::int64_t id {};
    std::string table_name;
    std::string record_id;
    std::string operation;
    std::optional<std::string> old_values;
    std::optional<std::string> new_values;
    std::optional<std::int64_t> user_id;
    std::string created_at;
};
QUORBEL_RECORD(AuditLog, (id, table_name, record_id, operation, old_values, new_values, user_id, created_at))

// How the journal is asked for: a window (see list_window.hpp) of the rows
// of one table, record, operation or user, any of them.
struct AuditLogQuery {
    std::optional<std::int64_t> offset;
    std::optional<std::int64_t> limit;
    std::optional<std::string> search;
    std::optional<std::string> tableName;
    std::optional<std::int64_t> recordId;
    std::optional<std::string> operation;
    std::optional<std::int64_t> userId;
};
QUORBEL_RECORD(AuditLogQuery, (offset, limit, search, tableName, recordId, operation, userId))

// One window of the journal, latest first, with the count of its matches.
struct AuditLogWindow : WindowCount {
    std::vector<AuditLog> rows;
};
QUORBEL_RECORD(AuditLogWindow, (rows, total))

// Their JSON is read and written by code compiled once, in audit_log_records.cpp.
#define QUORBEL_AUDIT_LOG_RECORDS AuditLog, AuditLogQuery, AuditLogWindow
QUORBEL_JSON_COMPILED_ELSEWHERE(QUORBEL_AUDIT_LOG_RECORDS)

} // namespace quorbel
