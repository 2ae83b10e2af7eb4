// The page test host: serves the program's pages to a test browser on
// 127.0.0.1 with the same core, page bridge and permission table as the
// desktop shell. Prints "QUORBEL_PAGE_HOST <port> <secret>" once it serves;
// every request must carry the secret in the X-Quorbel-Secret header. Stops
// cleanly (the exit handler closes the pool) on SIGTERM or SIGINT.

#include "host_shell.hpp"
#include "http_server.hpp"

#include "app/command_table.hpp"
#include "app/setup.hpp"
#include "commands/application.hpp"
#include "ground/fatal_fault.hpp"
#include "ground/logging.hpp"
#include "shell/platform.hpp"

#include <boost/asio/io_context.hpp>
#include <fmt/format.h>
#include <openssl/rand.h>

#include <csignal>
#include <cstdio>
#include <thread>

namespace {

using namespace quorbel;

std::string random_secret()
{
    std::array<unsigned char, 32> bytes {};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
        fatal_fault::panic("no random bytes for the secret");
    std::string text;
    for (auto const byte : bytes)
        text += fmt::format("{:02x}", byte);
    return text;
}

sigset_t blocked_stop_signals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    return signals;
}

} // namespace

int main()
{
    fatal_fault::install_handler();
    // Blocked before any thread starts, so only sigwait below sees them.
    auto const stop_signals = blocked_stop_signals();
    if (auto started = logging::start(platform::log_dir()); !started)
        fatal_fault::panic("error while building the application: " + started.error());

    boost::asio::io_context io;
    page_host::HttpServer* server = nullptr;
    page_host::HostShell shell([&server](std::string const& label, nlohmann::ordered_json const& line) {
        if (server)
            server->send_to_streams(label, line);
    });
    commands::Application application(shell, app::build_command_table());
    if (auto const ready = app::setup(application); !ready)
        fatal_fault::panic("Failed to setup app: " + ready.error());

    auto const roots = shell::ScopeRoots { shell.app_data_dir().value_or(""), shell.resource_dir().value_or("") };
    shell::PageBridge bridge(application, shell, shell.events(), roots);
    page_host::HttpServer http(io, random_secret(), bridge, shell);
    server = &http;
    http.start();
    std::thread io_thread([&io] { io.run(); });
    std::printf("QUORBEL_PAGE_HOST %u %s\n", static_cast<unsigned>(http.port()), http.secret().c_str());
    std::fflush(stdout);

    int received = 0;
    sigwait(&stop_signals, &received);
    http.stop();
    io.stop();
    io_thread.join();
    server = nullptr;
    app::on_exit(application);
    return 0;
}
