/*
 * Answers the current time from a replaceable shared clock, or the system's when none is set.
 */
#include "ground/clock.hpp"

#include <mutex>

namespace quorbel {

namespace {

std::mutex g_instance_mutex;
std::shared_ptr<Clock const> g_instance;

std::shared_ptr<Clock const> instance()
{
    std::lock_guard const lock(g_instance_mutex);
    return g_instance;
}

} // namespace

Clock::TimePoint Clock::now()
{
    // The copied pointer keeps the clock alive if another thread replaces it meanwhile.
    auto const clock = instance();
    return clock ? clock->current_time() : std::chrono::system_clock::now();
}

void Clock::set_instance(std::shared_ptr<Clock const> clock)
{
    std::lock_guard const lock(g_instance_mutex);
    g_instance = std::move(clock);
}

} // namespace quorbel
