// The LAN server of the program on 127.0.0.1, for the load benchmark: it
// opens the database of $XDG_DATA_HOME, issues one token that never expires,
// starts the server on the given port and prints the lines "token <token>"
// and "url <link>",
// then serves until SIGINT or SIGTERM.

#include "loopback_program.hpp"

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

    bench::LoopbackProgram program;
    auto const access = bench::start_lan_server(program, port);
    std::printf("token %s\nurl %s\n", access.token.c_str(), access.url.c_str());
    std::fflush(stdout);
    int received = 0;
    sigwait(&stop_signals, &received);
    return 0;
}
