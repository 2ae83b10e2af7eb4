/*
 * Works out when an attempt may run and leaves the waiting itself to the caller. `start_attempt`
 * drops stale entries, finds the latest turn its keys demand, and only then records it;
 * `succeeded` erases the keys' counts. One mutex guards both containers, and the private helpers
 * rely on their caller holding it.
 */
#include "ground/attempt_throttle.hpp"

#include <algorithm>
#include <cstdint>
#include <numeric>

namespace quorbel {

namespace {

// With 5 earlier attempts the wait is 1 s, then 2, 4, 8 and 16; from 10 on, 32 s is cut to 30.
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

void AttemptThrottle::forget_past(Clock::time_point now)
{
    std::erase_if(m_attempts, [&](auto const& entry) { return now - entry.second.last_turn > kForgetAfter; });
    std::erase_if(m_waiting, [&](Waiting const& waiting) { return waiting.turn <= now; });
}

bool AttemptThrottle::may_wait(std::size_t bytes) const
{
    auto const kept = std::accumulate(m_waiting.begin(), m_waiting.end(), std::size_t { 0 },
                                      [](std::size_t sum, Waiting const& waiting) { return sum + waiting.bytes; });
    // The inner min keeps the unsigned subtraction from wrapping below zero.
    return m_waiting.size() < kMostWaiting && bytes <= kMostWaitingBytes - std::min(kept, kMostWaitingBytes);
}

std::optional<AttemptThrottle::Clock::duration> AttemptThrottle::start_attempt(Keys keys, std::size_t bytes,
                                                                               Clock::time_point now)
{
    std::lock_guard lock(m_mutex);
    forget_past(now);
    auto turn = now;
    for (auto const key : keys) {
        if (auto const found = m_attempts.find(key); found != m_attempts.end())
            turn = std::max(turn, found->second.last_turn + wait_after(found->second.count));
    }
    // Thirteen attempts at one moment under one new key get turns at 0 (five times), 1, 3, 7, 15,
    // 31, 61 and 91 s; the last would be at 121 s and is refused. Returning before the loop below
    // leaves the counts untouched.
    if (turn - now > kLongestQueue || (turn > now && !may_wait(bytes)))
        return std::nullopt;
    for (auto const key : keys) {
        auto& attempts = m_attempts[std::string(key)];
        ++attempts.count;
        attempts.last_turn = std::max(attempts.last_turn, turn);
    }
    if (turn > now)
        m_waiting.push_back({ turn, bytes });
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

std::size_t AttemptThrottle::waiting(Clock::time_point now)
{
    std::lock_guard lock(m_mutex);
    forget_past(now);
    return m_waiting.size();
}

} // namespace quorbel
