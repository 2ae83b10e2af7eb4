#pragma once

#include "commands/application.hpp"
#include "db/pool.hpp"
#include "web/lan_server.hpp"

#include <expected>
#include <string>

namespace quorbel::app {

inline constexpr std::string_view kLibTarget = "quorbel_lib";

// Titles the main window, opens and migrates the database, registers the
// shared states, starts the LAN server when the settings ask for it and
// settles the desktop language. Any error ends the start-up.
std::expected<void, std::string> setup(commands::Application& application, db::PoolSettings pool_settings = {});

// The two halves of `setup`. The first touches the window and runs on its
// thread; the second blocks for as long as the database takes to open and
// migrate (seconds on a large file) and may run on any thread.
std::expected<void, std::string> begin_setup(commands::Application& application);
std::expected<void, std::string> finish_setup(commands::Application& application, db::PoolSettings pool_settings = {});

// The value of `lan_server_autostart`, or empty when missing or unreadable.
std::string read_lan_autostart(db::Pool& pool);

// Starts the LAN server on its default port as a task of the runtime and
// returns at once. On failure the task logs a warning and keeps the reason
// in `AppState.lan_autostart_error`; the setting is left as it is.
void spawn_lan_autostart(commands::Application& application);

// The LAN server's place in the program: the application's shell and
// runtime, and every REST route.
lan_server::Host lan_server_host(commands::Application& application);

// Closes the pool at exit, waiting for connections still lent out.
void on_exit(commands::Application& application);

} // namespace quorbel::app
