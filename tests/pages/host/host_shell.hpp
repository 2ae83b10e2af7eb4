#pragma once

#include "shell/event_hub.hpp"
#include "shell/page_host.hpp"
#include "shell/platform_shell.hpp"

#include <deque>
#include <functional>
#include <mutex>

namespace quorbel::page_host {

// Sends one JSON line to the event streams of every page of a window.
using StreamSink = std::function<void(std::string const& label, nlohmann::ordered_json const& line)>;

// The shell of the page test host: windows are labels with pages in the test's
// browser, dialogs answer what the test scripted (false or nothing when it
// scripted nothing), and what would reach the desktop (dialogs shown,
// addresses opened, exit, window actions, printing) is recorded for the test.
class HostShell final : public shell::PlatformShell, public shell::PageHost {
public:
    explicit HostShell(StreamSink sink);

    shell::EventHub& events() { return m_events; }
    // A page of the window started listening for events: a new document.
    void page_connected(std::string const& label);

    void script_answers(nlohmann::ordered_json const& answers);
    nlohmann::ordered_json record() const;

    // Shell
    void emit(std::string_view event, nlohmann::ordered_json const& payload) override;
    void emit_to(std::string_view label, std::string_view event, nlohmann::ordered_json const& payload) override;
    void alert(std::string const& title, std::string const& text) override;
    std::expected<void, std::string> set_window_title(std::string_view label, std::string_view title) override;
    // Loopback both ways: a LAN server the page tests start is reached and
    // listens on this machine only.
    std::expected<boost::asio::ip::address_v4, std::string> lan_address() const override;
    boost::asio::ip::address_v4 lan_bind_address() const override;

    // PageHost
    void show_message(std::string const& caller, shell::MessageDialog const& dialog,
                      std::function<void()> closed) override;
    void ask(std::string const& caller, shell::MessageDialog const& dialog,
             std::function<void(bool)> answered) override;
    void prompt(std::string const& caller, shell::PromptDialog const& dialog,
                std::function<void(std::optional<std::string>)> answered) override;
    void pick_open(std::string const& caller, shell::FileDialog const& dialog,
                   std::function<void(std::vector<std::filesystem::path>)> picked) override;
    void pick_save(std::string const& caller, shell::FileDialog const& dialog,
                   std::function<void(std::optional<std::filesystem::path>)> picked) override;
    std::expected<void, std::string> open_with_system(std::string const& uri) override;
    void exit(int code) override;
    void restart() override;
    std::expected<void, std::string> create_window(shell::WindowRequest const& request) override;
    bool window_exists(std::string const& label) const override;
    std::expected<void, std::string> close_window(std::string const& label) override;
    std::expected<void, std::string> center_window(std::string const& label) override;
    std::expected<void, std::string> focus_window(std::string const& label) override;
    void print(std::string const& caller, nlohmann::ordered_json const& options, shell::PrintDone done) override;
    void end_print(std::string const& caller, shell::PrintClosed closed) override;

private:
    void note(nlohmann::ordered_json entry);
    nlohmann::ordered_json next_answer();
    void note_dialog(std::string_view kind, std::string const& caller, std::string const& title,
                     std::string const& text);

    StreamSink m_sink;
    shell::EventHub m_events;
    mutable std::mutex m_mutex;
    std::deque<nlohmann::ordered_json> m_answers;
    nlohmann::ordered_json m_record = nlohmann::ordered_json::array();
};

} // namespace quorbel::page_host
