#pragma once

#include <chrono>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace quorbel {

// Attempts counted per key (a nick name, an address) until one succeeds.
// After five under a key, each further attempt gets a turn: one second after
// the previous attempt's turn, then twice as long after each new attempt, up
// to half a minute. Attempts made together queue for their turns one after
// another, so sending many at once tries no more than sending them in a row.
// A success clears the key and a key quiet for a quarter of an hour is
// forgotten, so that no one, whoever makes the attempts, can lock a name or
// an address out for good.
class AttemptThrottle {
public:
    using Clock = std::chrono::steady_clock;
    using Keys = std::initializer_list<std::string_view>;

    static constexpr int kFreeAttempts = 5;
    static constexpr Clock::duration kFirstWait = std::chrono::seconds(1);
    static constexpr Clock::duration kLongestWait = std::chrono::seconds(30);
    static constexpr Clock::duration kForgetAfter = std::chrono::minutes(15);

    // Counts an attempt under `keys` arriving at `now` and answers how long it
    // must wait for its turn: the latest turn of any of the keys.
    Clock::duration start_attempt(Keys keys, Clock::time_point now);
    void succeeded(Keys keys);

private:
    struct Attempts {
        int count { 0 };
        Clock::time_point last_turn;
    };

    std::mutex m_mutex;
    std::map<std::string, Attempts, std::less<>> m_attempts;
};

} // namespace quorbel
