/*
 * Declares the function that adds the search progress command to a command table.
 */
#pragma once

#include "commands/command_table.hpp"

namespace quorbel::commands {

void register_list_search_commands(CommandTable& table);

} // namespace quorbel::commands
