#pragma once

#include <nlohmann/json.hpp>

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace quorbel::shell {

// Routes events to the windows whose pages listen for them. An event sent to
// one window before its page listens for that name waits for the listener
// (a print window gets its "init" data however long its page takes to load);
// an event sent to every window reaches only those listening at the time.
// Safe to use from any thread; `deliver` runs under the hub's lock and must not
// call back into it.
class EventHub {
public:
    using Deliver = std::function<void(std::string const& label, std::string const& event,
                                       nlohmann::ordered_json const& payload)>;

    explicit EventHub(Deliver deliver);

    void open_window(std::string const& label);
    void close_window(std::string const& label);
    // A new document in the window: its old listeners are gone.
    void reset_listeners(std::string const& label);
    bool is_open(std::string const& label) const;

    void listen(std::string const& label, std::string const& event);
    void unlisten(std::string const& label, std::string const& event);

    void emit(std::string const& event, nlohmann::ordered_json const& payload);
    void emit_to(std::string const& label, std::string const& event, nlohmann::ordered_json const& payload);

    // Events a window keeps for listeners yet to come; older ones beyond this
    // are dropped so a window that never listens cannot grow without bound.
    static constexpr std::size_t kPendingLimit = 64;

private:
    struct Pending {
        std::string event;
        nlohmann::ordered_json payload;
    };
    struct Window {
        std::multiset<std::string, std::less<>> listening;
        std::deque<Pending> pending;
    };

    Deliver m_deliver;
    mutable std::mutex m_mutex;
    std::map<std::string, Window, std::less<>> m_windows;
};

} // namespace quorbel::shell
