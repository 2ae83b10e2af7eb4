#pragma once

#include "records/record.hpp"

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

// Their JSON is read and written by code compiled once, in configuration_records.cpp.
#define QUORBEL_CONFIGURATION_RECORDS Configuration
QUORBEL_JSON_COMPILED_ELSEWHERE(QUORBEL_CONFIGURATION_RECORDS)

} // namespace quorbel
