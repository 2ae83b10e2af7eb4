/*
 * Forwards the folder and locale queries of a shell to the platform functions; results and error
 * texts pass through unchanged, and nothing is cached here.
 */
#include "shell/platform_shell.hpp"

#include "shell/platform.hpp"

namespace quorbel::shell {

std::expected<std::filesystem::path, std::string> PlatformShell::app_data_dir() const
{
    return platform::app_data_dir();
}

std::expected<std::filesystem::path, std::string> PlatformShell::resource_dir() const
{
    return platform::resource_dir();
}

std::filesystem::path PlatformShell::log_dir() const { return platform::log_dir(); }

std::string PlatformShell::system_locale_name() const { return platform::system_locale_name(); }

} // namespace quorbel::shell
