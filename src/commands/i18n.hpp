#pragma once

#include "commands/command_table.hpp"

namespace quorbel::commands {

class Application;

inline constexpr std::string_view kLocaleChangedEvent = "i18n:locale_changed";

void register_i18n_commands(CommandTable& table);

// Makes the searches at both doors follow the desktop language `language`
// (set_locale does it too); a failure is logged.
void follow_language_in_searches(Application const& application, std::string_view language);

} // namespace quorbel::commands
