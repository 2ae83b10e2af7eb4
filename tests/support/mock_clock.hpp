#pragma once

#include "ground/clock.hpp"

#include <atomic>
#include <chrono>
#include <memory>

namespace quorbel::testing {

// A clock fixed at a moment that the test moves on by hand.
class MockClock : public Clock {
public:
    explicit MockClock(TimePoint start)
        : m_time(start)
    {
    }

    void advance(std::chrono::system_clock::duration step) { m_time = m_time.load() + step; }

protected:
    TimePoint current_time() const override { return m_time.load(); }

private:
    std::atomic<TimePoint> m_time;
};

// Puts a MockClock fixed at `start` in place of the system clock while it
// lives.
class FixedClock {
public:
    explicit FixedClock(Clock::TimePoint start)
        : m_clock(std::make_shared<MockClock>(start))
    {
        Clock::set_instance(m_clock);
    }
    ~FixedClock() { Clock::set_instance(nullptr); }
    FixedClock(FixedClock const&) = delete;
    FixedClock& operator=(FixedClock const&) = delete;

    MockClock& clock() const { return *m_clock; }

private:
    std::shared_ptr<MockClock> m_clock;
};

// A moment given in UTC, which is also the local time of the tests (they run
// with TZ=UTC).
inline Clock::TimePoint utc_moment(std::chrono::year_month_day date, std::chrono::seconds time_of_day = {})
{
    return std::chrono::sys_days(date) + time_of_day;
}

} // namespace quorbel::testing
