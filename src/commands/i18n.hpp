#pragma once

#include "commands/command_table.hpp"

namespace quorbel::commands {

inline constexpr std::string_view kLocaleChangedEvent = "i18n:locale_changed";

void register_i18n_commands(app::CommandTable& table);

} // namespace quorbel::commands
