#pragma once

#include <chrono>
#include <string>

namespace quorbel::local_time {

// "%Y-%m-%d %H:%M:%S" in the machine's local time zone, the form every
// stored timestamp uses.
std::string timestamp(std::chrono::system_clock::time_point time = std::chrono::system_clock::now());

} // namespace quorbel::local_time
