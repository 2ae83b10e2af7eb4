#pragma once

#include "commands/application.hpp"

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorbel::app {

// Values put in place of the names in braces of a translated text.
using AlertValues = std::vector<std::pair<std::string_view, std::string>>;

// Shows the user the alert whose title and text are the translations of
// `key` + "-title" and `key`, in the desktop language (Italian until it is
// known, and for a key the language lacks). Safe from any thread.
void alert_user(commands::Application& application, std::string_view key, AlertValues const& values);

// Reports damage found in the records' file, by a check or by any statement:
// logged at error level and shown to the user at once; the pool refuses
// writes from then on.
void watch_for_damage(commands::Application& application, std::filesystem::path const& database_path);

// Walks the whole file in the background, on the runtime, for a start that
// skipped the walk; what it finds is reported as damage.
void spawn_integrity_check(commands::Application& application, std::filesystem::path const& database_path);

} // namespace quorbel::app
