// The LAN server of the program on 127.0.0.1, for the load benchmark: it
// opens the database of $XDG_DATA_HOME, issues one token that never expires,
// starts the server on the given port and prints the lines "token <token>"
// and "url <link>",
// then serves until SIGINT or SIGTERM.

#include "app/command_table.hpp"
#include "app/setup.hpp"
#include "commands/application.hpp"
#include "ground/logging.hpp"
#include "services/access_token_service.hpp"
#include "shell/platform.hpp"
#include "web/lan_server.hpp"

#include "loopback_shell.hpp"

#include <csignal>
#include <cstdio>
#include <string>

using namespace quorbel;

int main(int argc, char** argv)
{
    auto const port = static_cast<std::uint16_t>(argc > 1 ? std::stoi(argv[1]) : 8787);
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    bench::LoopbackShell shell;
    (void)logging::start(shell.log_dir());
    app::Application application(shell, app::build_command_table());
    if (auto ready = app::setup(application); !ready) {
        std::fprintf(stderr, "setup failed: %s\n", ready.error().c_str());
        return 1;
    }
    auto const state = application.app_state();
    auto const token = access_token_service::create_token(*state->pool, 1, std::string("bench"), 0);
    auto const url = lan_server::start(app::lan_server_host(application), *state, port);
    if (!token || !url) {
        std::fprintf(stderr, "start failed: %s\n", url ? "token" : url.error().c_str());
        return 1;
    }
    std::printf("token %s\nurl %s\n", token->token.c_str(), url->c_str());
    std::fflush(stdout);
    int received = 0;
    sigwait(&stop_signals, &received);
    return 0;
}
