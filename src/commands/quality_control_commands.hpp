#pragma once

#include "app/command_table.hpp"

namespace quorbel::commands {

void register_quality_control_commands(app::CommandTable& table);

} // namespace quorbel::commands
