#pragma once

#include <chrono>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace quorbel {

// Failed attempts counted per key (a nick name, an address). After five
// failures in a row under a key, each further attempt waits: one second, then
// twice as long after each new failure, up to half a minute. A success clears
// the key and a key quiet for a quarter of an hour is forgotten, so that no
// one, whoever makes the failures, can lock a name or an address out for good.
class AttemptThrottle {
public:
    using Clock = std::chrono::steady_clock;
    using Keys = std::initializer_list<std::string_view>;

    static constexpr int kFreeAttempts = 5;
    static constexpr Clock::duration kFirstWait = std::chrono::seconds(1);
    static constexpr Clock::duration kLongestWait = std::chrono::seconds(30);
    static constexpr Clock::duration kForgetAfter = std::chrono::minutes(15);

    // How long an attempt under `keys` must still wait at `now`: the longest
    // wait of any of them.
    Clock::duration wait_before(Keys keys, Clock::time_point now) const;
    void failed(Keys keys, Clock::time_point now);
    void succeeded(Keys keys);

private:
    struct Failures {
        int count { 0 };
        Clock::time_point last;
    };

    mutable std::mutex m_mutex;
    std::map<std::string, Failures, std::less<>> m_failures;
};

} // namespace quorbel
