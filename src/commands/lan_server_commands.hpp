#pragma once

#include "commands/command_table.hpp"
#include "web/lan_server.hpp"

namespace quorbel::commands {

// The server that `lan_server_start` starts answers the routes `build_router` binds.
void register_lan_server_commands(CommandTable& table, web::Router (*build_router)(WebState));

} // namespace quorbel::commands
