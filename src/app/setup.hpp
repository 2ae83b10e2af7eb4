#pragma once

#include "app/application.hpp"
#include "db/pool.hpp"

#include <expected>
#include <string>

namespace quorbel::app {

inline constexpr std::string_view kLibTarget = "quorbel_lib";

// Titles the main window, opens and migrates the database, registers the
// shared states, starts the LAN server when the settings ask for it and
// settles the desktop language. Any error ends the start-up.
std::expected<void, std::string> setup(Application& application, db::PoolSettings pool_settings = {});

// The value of `lan_server_autostart`, or empty when missing or unreadable.
std::string read_lan_autostart(db::Pool& pool);

// Starts the LAN server as a background task and returns at once; a failed
// start is handled inside the task.
void spawn_lan_autostart(Application& application);

// Closes the pool at exit, waiting for connections still lent out.
void on_exit(Application& application);

} // namespace quorbel::app
