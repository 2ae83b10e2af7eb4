#pragma once

#include "records/json_record.hpp"

#include <string>

namespace quorbel {

// One settings row; every value is text whatever it means.
struct Configuration {
    std::string key;
    std::string value;
    std::string data_type;
    std::string updated_at;
};
QUORBEL_RECORD(Configuration, (key, value, data_type, updated_at))

} // namespace quorbel
