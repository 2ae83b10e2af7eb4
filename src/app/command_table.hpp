#pragma once

#include "commands/command_table.hpp"

namespace quorbel::app {

// Every command of the program.
commands::CommandTable build_command_table();

} // namespace quorbel::app
