#pragma once

// The program's core as the desktop starts it, on the loopback shell: the
// log started, every command registered and the database of $XDG_DATA_HOME
// opened and migrated. The benchmarks that drive the commands or the LAN
// server start it this way, once the file's search texts are made; a failed
// start stops the benchmark.

#include "app/command_table.hpp"
#include "app/setup.hpp"
#include "commands/application.hpp"
#include "ground/logging.hpp"
#include "services/access_token_service.hpp"
#include "state/app_state.hpp"
#include "web/lan_server.hpp"

#include "loopback_shell.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace quorbel::bench {

class LoopbackProgram {
public:
    LoopbackProgram()
    {
        if (auto ready = app::setup(m_application); !ready) {
            fmt::print(stderr, "setup failed: {}\n", ready.error());
            std::exit(1);
        }
        // A file opened for the first time, or by another version, makes its
        // search texts in the background: what is timed is the lists once
        // they are made.
        state().search_making.wait_until_idle();
    }

    commands::Application& application() { return m_application; }
    AppState& state() { return *m_application.app_state(); }

private:
    static LoopbackShell& logging_to_its_folder(LoopbackShell& shell)
    {
        (void)logging::start(shell.log_dir());
        return shell;
    }

    LoopbackShell m_shell;
    commands::Application m_application { logging_to_its_folder(m_shell), app::build_command_table() };
};

struct LanServerAccess {
    std::string token;
    std::string url;
};

// Starts the program's LAN server on `port` with a token of the first user
// that never expires.
inline LanServerAccess start_lan_server(LoopbackProgram& program, std::uint16_t port)
{
    auto& state = program.state();
    auto const token = access_token_service::create_token(*state.pool, 1, std::string("bench"), 0);
    auto const url = lan_server::start(app::lan_server_host(program.application()), state, port);
    if (!token || !url) {
        fmt::print(stderr, "start failed: {}\n", url ? "token" : url.error());
        std::exit(1);
    }
    return { .token = token->token, .url = *url };
}

} // namespace quorbel::bench
