#pragma once

#include <fmt/format.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace quorbel::lan_server {

inline constexpr auto kRepeatedLogPause = std::chrono::seconds(1);

// A failure that can repeat many times a second is logged at most once a
// second, with how often it came in between: a flood of lines would push the
// capped log file over its size and so erase what it held.
class ThrottledLog {
public:
    // The line to log now, or nothing while the same message is held back.
    std::optional<std::string> line(std::string const& message)
    {
        auto const now = std::chrono::steady_clock::now();
        bool const repeated = message == m_message;
        if (repeated && now < m_quiet_until) {
            ++m_held_back;
            return std::nullopt;
        }
        auto line = message;
        if (repeated && m_held_back > 0)
            line += fmt::format(" (ripetuto altre {} volte)", m_held_back);
        m_message = message;
        m_held_back = 0;
        m_quiet_until = now + kRepeatedLogPause;
        return line;
    }

private:
    std::string m_message;
    std::uint64_t m_held_back { 0 };
    std::chrono::steady_clock::time_point m_quiet_until;
};

} // namespace quorbel::lan_server
