#pragma once

#include <chrono>
#include <memory>

namespace quorbel {

// Every "now" of the program's own rules comes from here (stored timestamps,
// today's date, generated codes, token expiry), so the tests can fix the time
// and move it on, and a rule that depends on the date stays deterministic.
// The log's own time stamps keep the system clock.
class Clock {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    virtual ~Clock() = default;

    static TimePoint now();

    // Puts `clock` in place of the system clock for every later `now`; none
    // puts the system clock back. For tests.
    static void set_instance(std::shared_ptr<Clock const> clock);

protected:
    virtual TimePoint current_time() const = 0;
};

} // namespace quorbel
