/*
 * Keeps, for each open window, the names its page listens for and a queue of events sent to it too
 * early. emit_to either delivers or queues, and listen later drains the matching part of that
 * queue; emit never queues. Calls for a label that open_window has not registered have no effect,
 * and one mutex guards the whole map.
 */
#include "shell/event_hub.hpp"

namespace quorbel::shell {

EventHub::EventHub(Deliver deliver)
    : m_deliver(std::move(deliver))
{
}

void EventHub::open_window(std::string const& label)
{
    std::lock_guard lock(m_mutex);
    // Opening a label twice keeps its present listeners and queue.
    m_windows.try_emplace(label);
}

void EventHub::close_window(std::string const& label)
{
    std::lock_guard lock(m_mutex);
    m_windows.erase(label);
}

void EventHub::reset_listeners(std::string const& label)
{
    // Only the listeners go; queued events stay for the new document.
    std::lock_guard lock(m_mutex);
    if (auto const found = m_windows.find(label); found != m_windows.end())
        found->second.listening.clear();
}

bool EventHub::is_open(std::string const& label) const
{
    std::lock_guard lock(m_mutex);
    return m_windows.contains(label);
}

void EventHub::listen(std::string const& label, std::string const& event)
{
    std::lock_guard lock(m_mutex);
    auto const found = m_windows.find(label);
    if (found == m_windows.end())
        return;
    auto& window = found->second;
    window.listening.insert(event);
    // Waiting events of this name go out in the order they were sent; the others keep their order
    // in the queue.
    std::deque<Pending> kept;
    for (auto& pending : window.pending) {
        if (pending.event == event)
            m_deliver(label, pending.event, pending.payload);
        else
            kept.push_back(std::move(pending));
    }
    window.pending = std::move(kept);
}

void EventHub::unlisten(std::string const& label, std::string const& event)
{
    std::lock_guard lock(m_mutex);
    auto const found = m_windows.find(label);
    if (found == m_windows.end())
        return;
    // Erases one entry, not all equal ones: a name listened for twice needs two unlisten calls
    // before delivery stops.
    if (auto const listener = found->second.listening.find(event); listener != found->second.listening.end())
        found->second.listening.erase(listener);
}

void EventHub::emit(std::string const& event, nlohmann::ordered_json const& payload)
{
    std::lock_guard lock(m_mutex);
    for (auto const& [label, window] : m_windows) {
        if (window.listening.contains(event))
            m_deliver(label, event, payload);
    }
}

void EventHub::emit_to(std::string const& label, std::string const& event, nlohmann::ordered_json const& payload)
{
    std::lock_guard lock(m_mutex);
    auto const found = m_windows.find(label);
    if (found == m_windows.end())
        return;
    auto& window = found->second;
    if (window.listening.contains(event)) {
        m_deliver(label, event, payload);
        return;
    }
    window.pending.push_back({ event, payload });
    // The 65th waiting event pushes out the oldest, whatever its name.
    if (window.pending.size() > kPendingLimit)
        window.pending.pop_front();
}

} // namespace quorbel::shell
