/*
 * Declares the function that adds one group of commands to a CommandTable.
 */
#pragma once

#include "commands/command_table.hpp"

namespace quorbel::commands {

void register_unit_of_measure_commands(CommandTable& table);

} // namespace quorbel::commands
