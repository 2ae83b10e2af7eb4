/*
 * Keeps what the core sends to its shell in memory, so that a test can look at it afterwards.
 * Events, alerts and the window title are written and read under one mutex, and the readers return
 * copies, which stay valid while the core goes on sending.
 */
#include "support/recording_shell.hpp"

namespace quorbel::testing {

RecordingShell::RecordingShell(std::filesystem::path data_dir, std::filesystem::path resource_dir)
    : m_data_dir(std::move(data_dir))
    , m_resource_dir(std::move(resource_dir))
{
}

void RecordingShell::emit(std::string_view event, nlohmann::ordered_json const& payload)
{
    std::lock_guard lock(m_mutex);
    // The empty label marks an event for every window, which tells it apart from those of
    // emit_to() in the same list.
    m_events.push_back({ {}, std::string(event), payload });
}

void RecordingShell::emit_to(std::string_view label, std::string_view event, nlohmann::ordered_json const& payload)
{
    std::lock_guard lock(m_mutex);
    m_events.push_back({ std::string(label), std::string(event), payload });
}

void RecordingShell::alert(std::string const& title, std::string const& text)
{
    std::lock_guard lock(m_mutex);
    m_alerts.push_back(title + ": " + text);
}

std::vector<std::string> RecordingShell::alerts() const
{
    std::lock_guard lock(m_mutex);
    return m_alerts;
}

std::expected<std::filesystem::path, std::string> RecordingShell::install_dir() const
{
    // Fails until the test calls set_install_dir(), which is how a program outside an installed
    // tree is simulated.
    if (!m_install_dir)
        return std::unexpected(std::string("the program does not run from an installed tree"));
    return *m_install_dir;
}

std::expected<void, std::string> RecordingShell::set_window_title(std::string_view label, std::string_view title)
{
    // Any other label gets an error and leaves the recorded title as it was.
    if (label != "main")
        return std::unexpected("window not found: " + std::string(label));
    std::lock_guard lock(m_mutex);
    m_main_window_title = title;
    return {};
}

std::string RecordingShell::main_window_title() const
{
    std::lock_guard lock(m_mutex);
    return m_main_window_title;
}

// Broadcast and addressed events come back in one list, in the order they were recorded.
std::vector<EmittedEvent> RecordingShell::events() const
{
    std::lock_guard lock(m_mutex);
    return m_events;
}

} // namespace quorbel::testing
