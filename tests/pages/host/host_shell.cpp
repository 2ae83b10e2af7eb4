/*
 * Carries out shell requests without a desktop: events pass through m_events, whose callback wraps
 * them for m_sink, while dialogs and window actions become JSON entries in m_record. A dialog is
 * recorded first, then takes its answer from the front of m_answers, then calls its callback
 * before the method returns. One mutex guards both lists and is held only inside the small
 * helpers, so a callback may open another dialog or read the record without deadlock.
 */
#include "host_shell.hpp"

namespace quorbel::page_host {

using Json = nlohmann::ordered_json;

// The hub's callback uses m_sink, which is declared before m_events and so is built first. The
// main window is opened here, so set_window_title can find it before any page has connected.
HostShell::HostShell(StreamSink sink)
    : m_sink(std::move(sink))
    , m_events([this](std::string const& label, std::string const& event, Json const& payload) {
        m_sink(label, Json { { "event", event }, { "payload", payload } });
    })
{
    m_events.open_window("main");
}

// Runs for each new event stream, so the label may be open already, as "main" is. Listeners are
// reset because those of the previous document have no page behind them any more.
void HostShell::page_connected(std::string const& label)
{
    m_events.open_window(label);
    m_events.reset_listeners(label);
}

// Answers are added behind those still waiting, so several calls build one queue in order.
void HostShell::script_answers(Json const& answers)
{
    std::lock_guard lock(m_mutex);
    for (auto const& answer : answers)
        m_answers.push_back(answer);
}

// Returns a copy taken under the lock; reading does not empty the record, so a later call returns
// the same entries and any added since.
Json HostShell::record() const
{
    std::lock_guard lock(m_mutex);
    return m_record;
}

void HostShell::note(Json entry)
{
    std::lock_guard lock(m_mutex);
    m_record.push_back(std::move(entry));
}

// Gives null when the queue is empty, which each dialog reads as a refusal or a cancel.
Json HostShell::next_answer()
{
    std::lock_guard lock(m_mutex);
    if (m_answers.empty())
        return nullptr;
    auto answer = std::move(m_answers.front());
    m_answers.pop_front();
    return answer;
}

void HostShell::note_dialog(std::string_view kind, std::string const& caller, std::string const& title,
                            std::string const& text)
{
    note({ { "dialog", kind }, { "window", caller }, { "title", title }, { "text", text } });
}

void HostShell::emit(std::string_view event, Json const& payload) { m_events.emit(std::string(event), payload); }

void HostShell::emit_to(std::string_view label, std::string_view event, Json const& payload)
{
    m_events.emit_to(std::string(label), std::string(event), payload);
}

// Takes no scripted answer, unlike show_message, and is recorded as coming from the main window.
void HostShell::alert(std::string const& title, std::string const& text) { note_dialog("alert", "main", title, text); }

std::expected<void, std::string> HostShell::set_window_title(std::string_view label, std::string_view title)
{
    // A label that is not open gives an error and leaves no entry in the record.
    if (!m_events.is_open(std::string(label)))
        return std::unexpected("window not found: " + std::string(label));
    note({ { "title", title }, { "window", label } });
    return {};
}

std::expected<boost::asio::ip::address_v4, std::string> HostShell::lan_address() const
{
    return boost::asio::ip::address_v4::loopback();
}

boost::asio::ip::address_v4 HostShell::lan_bind_address() const { return boost::asio::ip::address_v4::loopback(); }

void HostShell::show_message(std::string const& caller, shell::MessageDialog const& dialog,
                             std::function<void()> closed)
{
    note_dialog("message", caller, dialog.title, dialog.text);
    // The answer is thrown away but still used up, so a script needs an entry for each message box
    // that comes before a dialog whose answer matters.
    next_answer();
    closed();
}

void HostShell::ask(std::string const& caller, shell::MessageDialog const& dialog, std::function<void(bool)> answered)
{
    note_dialog("ask", caller, dialog.title, dialog.text);
    auto const answer = next_answer();
    // Only a JSON true counts as yes; null, a string or a number gives false.
    answered(answer.is_boolean() && answer.get<bool>());
}

void HostShell::prompt(std::string const& caller, shell::PromptDialog const& dialog,
                       std::function<void(std::optional<std::string>)> answered)
{
    note_dialog("prompt", caller, dialog.title, dialog.text);
    auto const answer = next_answer();
    // An empty string is still an answer, distinct from the nothing that stands for a cancelled
    // prompt.
    answered(answer.is_string() ? std::optional(answer.get<std::string>()) : std::nullopt);
}

void HostShell::pick_open(std::string const& caller, shell::FileDialog const& dialog,
                          std::function<void(std::vector<std::filesystem::path>)> picked)
{
    note_dialog(dialog.directory ? "open-directory" : "open", caller, dialog.title, "");
    auto const answer = next_answer();
    std::vector<std::filesystem::path> paths;
    if (answer.is_string())
        paths.emplace_back(answer.get<std::string>());
    // A string answer is one path and an array is several; anything else picks none. The is_array
    // test matters because iterating a JSON string yields the string itself, which would add its
    // path twice. Entries of an array must be strings, or get throws.
    for (auto const& path : answer.is_array() ? answer : Json::array())
        paths.emplace_back(path.get<std::string>());
    picked(std::move(paths));
}

void HostShell::pick_save(std::string const& caller, shell::FileDialog const& dialog,
                          std::function<void(std::optional<std::filesystem::path>)> picked)
{
    note_dialog("save", caller, dialog.title, "");
    auto const answer = next_answer();
    picked(answer.is_string() ? std::optional<std::filesystem::path>(answer.get<std::string>()) : std::nullopt);
}

std::expected<void, std::string> HostShell::open_with_system(std::string const& uri)
{
    note({ { "open", uri } });
    return {};
}

// Only recorded: the host process keeps running, and so it does after restart.
void HostShell::exit(int code) { note({ { "exit", code } }); }

void HostShell::restart() { note({ { "restart", true } }); }

std::expected<void, std::string> HostShell::create_window(shell::WindowRequest const& request)
{
    // The label is opened before the entry is written, so a test that sees the entry can already
    // count on the window being open.
    m_events.open_window(request.label);
    note({ { "window", "create" },
           { "label", request.label },
           { "url", request.url },
           { "title", request.title },
           { "width", request.width },
           { "height", request.height } });
    return {};
}

bool HostShell::window_exists(std::string const& label) const { return m_events.is_open(label); }

std::expected<void, std::string> HostShell::close_window(std::string const& label)
{
    m_events.close_window(label);
    // Sent straight to the sink, so the page gets a bare close line without the event and payload
    // keys of an event.
    m_sink(label, Json { { "close", true } });
    note({ { "window", "close" }, { "label", label } });
    return {};
}

std::expected<void, std::string> HostShell::center_window(std::string const& label)
{
    note({ { "window", "center" }, { "label", label } });
    return {};
}

std::expected<void, std::string> HostShell::focus_window(std::string const& label)
{
    note({ { "window", "focus" }, { "label", label } });
    return {};
}

// Reports success at once, before the method returns; nothing is printed.
void HostShell::print(std::string const& caller, Json const& options, shell::PrintDone done)
{
    note({ { "print", caller }, { "options", options } });
    done(shell::PrintEnd::Printed);
}

void HostShell::end_print(std::string const& caller, shell::PrintClosed closed)
{
    note({ { "printEnd", caller } });
    closed({});
}

} // namespace quorbel::page_host
