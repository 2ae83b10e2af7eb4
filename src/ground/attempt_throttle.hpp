#pragma once

#include <chrono>
#include <cstddef>
#include <initializer_list>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorbel {

// Attempts counted per key (a user, an address) until one succeeds.
// After five under a key, each further attempt gets a turn: one second after
// the previous attempt's turn, then twice as long after each new attempt, up
// to half a minute. Attempts made together queue for their turns one after
// another, so sending many at once tries no more than sending them in a row.
// A key queues turns at most two minutes ahead, and only so many attempts
// wait at once in all: an attempt beyond either is refused at once, uncounted,
// so that a flood can neither push a key's turn hours away nor fill the memory
// with waiting calls. A success clears the key and a key quiet for a quarter
// of an hour is forgotten, so that no one, whoever makes the attempts, can
// lock a name or an address out for good.
class AttemptThrottle {
public:
    using Clock = std::chrono::steady_clock;
    using Keys = std::initializer_list<std::string_view>;

    static constexpr int kFreeAttempts = 5;
    static constexpr Clock::duration kFirstWait = std::chrono::seconds(1);
    static constexpr Clock::duration kLongestWait = std::chrono::seconds(30);
    static constexpr Clock::duration kLongestQueue = std::chrono::minutes(2);
    static constexpr std::size_t kMostWaiting = 64;
    // What the waiting attempts may keep in all (their typed texts).
    static constexpr std::size_t kMostWaitingBytes = std::size_t { 1 } << 20;
    static constexpr Clock::duration kForgetAfter = std::chrono::minutes(15);

    // Counts an attempt under `keys`, keeping `bytes` while it waits, arriving
    // at `now`, and answers how long it must wait for its turn (the latest
    // turn of any of the keys), or none when it is refused at once.
    std::optional<Clock::duration> start_attempt(Keys keys, std::size_t bytes, Clock::time_point now);
    void succeeded(Keys keys);
    // The attempts whose turn is still ahead of `now`.
    std::size_t waiting(Clock::time_point now);

private:
    struct Attempts {
        int count { 0 };
        Clock::time_point last_turn;
    };
    struct Waiting {
        Clock::time_point turn;
        std::size_t bytes;
    };

    void forget_past(Clock::time_point now);
    bool may_wait(std::size_t bytes) const;

    std::mutex m_mutex;
    std::map<std::string, Attempts, std::less<>> m_attempts;
    std::vector<Waiting> m_waiting;
};

} // namespace quorbel
