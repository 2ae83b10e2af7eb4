#pragma once

#include "shell_interface/shell.hpp"
#include "state/app_state.hpp"
#include "web/router.hpp"

#include <boost/asio/any_io_executor.hpp>

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace quorbel::lan_server {

inline constexpr std::uint16_t kDefaultPort = 8787;
inline constexpr std::string_view kStatusChangedEvent = "lan:status-changed";

// The program around a server: the shell it reports to, the runtime its
// connections run on and the routes it answers.
struct Host {
    Shell& shell;
    boost::asio::any_io_executor runtime;
    web::Router (*build_router)(WebState);
};

// Starts the HTTPS server on this port and answers its link,
// "https://<LAN address>:<port>"; when one already runs, answers its link and
// changes nothing. Port 0 lets the system choose, and the link names the
// chosen port. A failed start leaves the status "error" with the same text.
std::expected<std::string, std::string> start(Host const& host, AppState& state, std::uint16_t port);

// Stops the running server, if any, after its requests in progress have been
// answered; the status becomes "off" in every case.
void stop(Shell& shell, AppState& state);

// Stores the status and announces it to every page.
void set_status(Shell& shell, AppState& state, LanStatus status);
void emit_status(Shell& shell, AppState const& state);

} // namespace quorbel::lan_server
