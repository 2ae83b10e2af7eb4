#include "ground/attempt_throttle.hpp"

#include <algorithm>
#include <cstdint>

namespace quorbel {

namespace {

AttemptThrottle::Clock::duration wait_after(int attempts)
{
    int const beyond = attempts - AttemptThrottle::kFreeAttempts;
    if (beyond < 0)
        return AttemptThrottle::Clock::duration::zero();
    // Doubling stops once past the longest wait, long before it could overflow.
    auto const doubled = AttemptThrottle::kFirstWait * (std::int64_t { 1 } << std::min(beyond, 5));
    return std::min<AttemptThrottle::Clock::duration>(doubled, AttemptThrottle::kLongestWait);
}

} // namespace

AttemptThrottle::Clock::duration AttemptThrottle::start_attempt(Keys keys, Clock::time_point now)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_attempts, [&](auto const& entry) { return now - entry.second.last_turn > kForgetAfter; });
    auto turn = now;
    for (auto const key : keys) {
        if (auto const found = m_attempts.find(key); found != m_attempts.end())
            turn = std::max(turn, found->second.last_turn + wait_after(found->second.count));
    }
    for (auto const key : keys) {
        auto& attempts = m_attempts[std::string(key)];
        ++attempts.count;
        attempts.last_turn = std::max(attempts.last_turn, turn);
    }
    return turn - now;
}

void AttemptThrottle::succeeded(Keys keys)
{
    std::lock_guard lock(m_mutex);
    for (auto const key : keys) {
        if (auto const found = m_attempts.find(key); found != m_attempts.end())
            m_attempts.erase(found);
    }
}

} // namespace quorbel
