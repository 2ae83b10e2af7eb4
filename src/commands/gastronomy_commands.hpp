/*
 * Declares the function that adds the gastronomy commands to a command table.
 */
#pragma once

#include "commands/command_table.hpp"

namespace quorbel::commands {

void register_gastronomy_commands(CommandTable& table);

} // namespace quorbel::commands
