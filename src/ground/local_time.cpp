#include "ground/local_time.hpp"

#include <fmt/format.h>

#include <ctime>

namespace quorbel::local_time {

std::string timestamp(std::chrono::system_clock::time_point time)
{
    return timestamp_of_seconds(std::chrono::system_clock::to_time_t(time)).value_or(std::string());
}

std::optional<std::string> timestamp_of_seconds(std::int64_t seconds_since_epoch)
{
    std::time_t const seconds = seconds_since_epoch;
    std::tm local {};
    if (localtime_r(&seconds, &local) == nullptr || local.tm_year + 1900 < 0 || local.tm_year + 1900 > 9999)
        return std::nullopt;
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                       local.tm_hour, local.tm_min, local.tm_sec);
}

} // namespace quorbel::local_time
