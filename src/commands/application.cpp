/*
 * Runs the page's calls against the command table on a thread pool. A call is looked up on the
 * caller's thread, then a posted task checks access, asks for a hold, and runs the command at once
 * or from a timer; either way the outcome goes to `settle`. The two shared states sit behind one
 * mutex, because setup may register them while tasks read them.
 */
#include "commands/application.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <fmt/format.h>

namespace quorbel::commands {

Application::Application(Shell& shell, CommandTable commands, std::size_t worker_threads)
    : m_shell(shell)
    , m_commands(std::move(commands))
    , m_runtime(worker_threads)
{
}

// Lets running command tasks finish, so none is cut off halfway; queued work
// and a LAN server still running are dropped, as when the process ends.
Application::~Application()
{
    // join() alone would wait for all outstanding work, so stop() has to come first.
    m_runtime.stop();
    m_runtime.join();
}

bool Application::dispatch(std::string_view name, Json arguments, Settle settle)
{
    // Answered on the caller's thread before the table is consulted, so no access rule or hold
    // applies to it.
    if (name == "get_platform") {
        settle(Json(kPlatformName));
        return true;
    }
    auto const* command = m_commands.find(name);
    if (!command)
        return false;
    // The task keeps `this` and a raw pointer into m_commands; both stay valid because the table
    // is not changed after construction and the destructor joins the pool before the members go.
    boost::asio::post(
        m_runtime,
        [this, command, name = std::string(name), arguments = std::move(arguments),
         settle = std::move(settle)]() mutable {
            auto context = std::make_shared<CommandContext const>(*this,
                                                                  CommandArgs(std::move(name), std::move(arguments)));
            // Access comes before the hold, so a refused call never reaches hold_back.
            if (auto refusal = refused_access(*command, *context))
                return settle(std::unexpected(std::move(*refusal)));
            auto const hold = command->hold_back ? command->hold_back(*context)
                                                 : std::chrono::steady_clock::duration::zero();
            if (!hold)
                return settle(std::unexpected(hold.error()));
            // `settle` is moved into `run` here, so from this point on only `run` can settle the
            // call.
            auto run = [command, context, settle = std::move(settle)] { settle(command->run(*context)); };
            if (*hold <= std::chrono::steady_clock::duration::zero())
                return run();
            // The timer lives in its own handler; a runtime stopping meanwhile
            // drops both, as it drops queued calls.
            auto timer = std::make_shared<boost::asio::steady_timer>(m_runtime, *hold);
            // Destroying a timer cancels its wait, and this handler ignores the error code:
            // without the captured pointer the command would run before its hold is over.
            timer->async_wait([timer, run = std::move(run)](boost::system::error_code const&) mutable { run(); });
        });
    return true;
}

void Application::manage(std::shared_ptr<AppState> state)
{
    std::lock_guard lock(m_states_mutex);
    if (!m_app_state)
        m_app_state = std::move(state);
}

void Application::manage(std::shared_ptr<I18nState> state)
{
    std::lock_guard lock(m_states_mutex);
    if (!m_i18n_state)
        m_i18n_state = std::move(state);
}

std::shared_ptr<AppState> Application::app_state() const
{
    std::lock_guard lock(m_states_mutex);
    return m_app_state;
}

std::shared_ptr<I18nState> Application::i18n_state() const
{
    std::lock_guard lock(m_states_mutex);
    return m_i18n_state;
}

std::string command_not_found_text(std::string_view name) { return fmt::format("Command {} not found", name); }

} // namespace quorbel::commands
