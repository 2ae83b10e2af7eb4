/*
 * Declares the function that adds quality control commands to a table.
 */
#pragma once

#include "commands/command_table.hpp"

namespace quorbel::commands {

void register_quality_control_commands(CommandTable& table);

} // namespace quorbel::commands
