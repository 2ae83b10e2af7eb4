/*
 * Declares the function that adds the delivery document listing to a command table.
 */
#pragma once

#include "commands/command_table.hpp"

namespace quorbel::commands {

void register_delivery_document_commands(app::CommandTable& table);

} // namespace quorbel::commands
