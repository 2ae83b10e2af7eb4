/*
 * Answers path and locale questions by forwarding them to the platform functions, whose errors for
 * the data and resource directories reach the caller unchanged.
 */
#include "shell/headless_shell.hpp"

#include "shell/platform.hpp"

namespace quorbel {

std::expected<std::filesystem::path, std::string> HeadlessShell::app_data_dir() const { return platform::app_data_dir(); }
std::expected<std::filesystem::path, std::string> HeadlessShell::resource_dir() const { return platform::resource_dir(); }
std::filesystem::path HeadlessShell::log_dir() const { return platform::log_dir(); }
std::string HeadlessShell::system_locale_name() const { return platform::system_locale_name(); }

} // namespace quorbel
