#pragma once

#include "commands/command_table.hpp"
#include "shell_interface/shell.hpp"
#include "state/app_state.hpp"

#include <boost/asio/thread_pool.hpp>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace quorbel::commands {

// Settles the page's pending call; called exactly once per call.
using Settle = std::function<void(CommandResult)>;

inline constexpr std::string_view kPlatformName = "linux";

// The core as the shells see it: the runtime that runs command tasks, the
// command table and the states registered by setup.
class Application {
public:
    Application(Shell& shell, CommandTable commands, std::size_t worker_threads = 8);
    ~Application();
    Application(Application const&) = delete;
    Application& operator=(Application const&) = delete;

    // Answers false, without settling, when the name is not a command; the
    // shell then refuses the call with command_not_found_text.
    bool dispatch(std::string_view name, Json arguments, Settle settle);

    Shell& shell() const { return m_shell; }
    boost::asio::thread_pool& runtime() { return m_runtime; }

    // Managed state: the first registration of a type wins, later ones are dropped.
    void manage(std::shared_ptr<AppState> state);
    void manage(std::shared_ptr<I18nState> state);
    std::shared_ptr<AppState> app_state() const;
    std::shared_ptr<I18nState> i18n_state() const;

private:
    Shell& m_shell;
    CommandTable m_commands;
    boost::asio::thread_pool m_runtime;
    mutable std::mutex m_states_mutex;
    std::shared_ptr<AppState> m_app_state;
    std::shared_ptr<I18nState> m_i18n_state;
};

std::string command_not_found_text(std::string_view name);

} // namespace quorbel::commands
