#pragma once

#include "records/json_record.hpp"

#include <cstdint>
#include <optional>
#include <string>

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

} // namespace quorbel
