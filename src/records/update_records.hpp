#pragma once

#include "records/json_record.hpp"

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

} // namespace quorbel
