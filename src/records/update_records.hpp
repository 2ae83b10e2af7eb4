#pragma once

#include "records/record.hpp"

#include <optional>
#include <string>

namespace quorbel {

struct UpdateCheckResult {
    bool update_available { false };
    std::optional<std::string> new_version;
    std::optional<std::string> notes;
    std::string message;
};
QUORBEL_RECORD(UpdateCheckResult, (update_available, new_version, notes, message))

// Their JSON is read and written by code compiled once, in update_records.cpp.
#define QUORBEL_UPDATE_RECORDS UpdateCheckResult
QUORBEL_JSON_COMPILED_ELSEWHERE(QUORBEL_UPDATE_RECORDS)

} // namespace quorbel
