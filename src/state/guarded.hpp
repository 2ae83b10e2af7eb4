#pragma once

#include <mutex>
#include <utility>

namespace quorbel {

// A value behind its own lock, held only long enough to copy or replace it.
template <class T>
class Guarded {
public:
    Guarded() = default;
    explicit Guarded(T value)
        : m_value(std::move(value))
    {
    }

    T get() const
    {
        std::lock_guard lock(m_mutex);
        return m_value;
    }

    void set(T value)
    {
        std::lock_guard lock(m_mutex);
        m_value = std::move(value);
    }

    template <class F>
    auto with(F&& read) const
    {
        std::lock_guard lock(m_mutex);
        return read(m_value);
    }

    template <class F>
    auto update(F&& change)
    {
        std::lock_guard lock(m_mutex);
        return change(m_value);
    }

private:
    mutable std::mutex m_mutex;
    T m_value {};
};

} // namespace quorbel
