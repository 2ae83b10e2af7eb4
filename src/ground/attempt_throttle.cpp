#include "ground/attempt_throttle.hpp"

#include <algorithm>
#include <cstdint>

namespace quorbel {

namespace {

AttemptThrottle::Clock::duration wait_after(int failures)
{
    int const beyond = failures - AttemptThrottle::kFreeAttempts;
    if (beyond < 0)
        return AttemptThrottle::Clock::duration::zero();
    // Doubling stops once past the longest wait, long before it could overflow.
    auto const doubled = AttemptThrottle::kFirstWait * (std::int64_t { 1 } << std::min(beyond, 5));
    return std::min<AttemptThrottle::Clock::duration>(doubled, AttemptThrottle::kLongestWait);
}

} // namespace

AttemptThrottle::Clock::duration AttemptThrottle::wait_before(Keys keys, Clock::time_point now) const
{
    std::lock_guard lock(m_mutex);
    auto longest = Clock::duration::zero();
    for (auto const key : keys) {
        auto const found = m_failures.find(key);
        if (found != m_failures.end())
            longest = std::max(longest, found->second.last + wait_after(found->second.count) - now);
    }
    return longest;
}

void AttemptThrottle::failed(Keys keys, Clock::time_point now)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_failures, [&](auto const& entry) { return now - entry.second.last > kForgetAfter; });
    for (auto const key : keys) {
        auto& failures = m_failures[std::string(key)];
        ++failures.count;
        failures.last = now;
    }
}

void AttemptThrottle::succeeded(Keys keys)
{
    std::lock_guard lock(m_mutex);
    for (auto const key : keys) {
        if (auto const found = m_failures.find(key); found != m_failures.end())
            m_failures.erase(found);
    }
}

} // namespace quorbel
