#include "shell/platform.hpp"

#include <cstdlib>
#include <system_error>

#ifndef QUORBEL_BUILD_RESOURCE_DIR
#error "QUORBEL_BUILD_RESOURCE_DIR must name the build tree's resource dir"
#endif

namespace quorbel::platform {

namespace {

char const* non_empty_env(char const* name)
{
    char const* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

std::expected<std::filesystem::path, std::string> data_home()
{
    if (auto const* xdg = non_empty_env("XDG_DATA_HOME"))
        return std::filesystem::path(xdg);
    if (auto const* home = non_empty_env("HOME"))
        return std::filesystem::path(home) / ".local" / "share";
    return std::unexpected(std::string("neither XDG_DATA_HOME nor HOME is set"));
}

std::filesystem::path installed_resource_dir()
{
    std::error_code ec;
    auto const executable = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    return executable.parent_path().parent_path() / "share" / "quorbel";
}

} // namespace

std::expected<std::filesystem::path, std::string> app_data_dir()
{
    auto home = data_home();
    if (!home)
        return std::unexpected(home.error());
    return *home / kAppIdentifier;
}

std::filesystem::path log_dir()
{
    auto const data = app_data_dir();
    return data ? *data / "logs" : std::filesystem::path("logs");
}

std::expected<std::filesystem::path, std::string> resource_dir()
{
    if (auto const* overridden = non_empty_env("QUORBEL_RESOURCE_DIR"))
        return std::filesystem::path(overridden);
    std::error_code ec;
    if (auto installed = installed_resource_dir(); !installed.empty() && std::filesystem::is_directory(installed / "locales", ec))
        return installed;
    return std::filesystem::path(QUORBEL_BUILD_RESOURCE_DIR);
}

std::string system_locale_name()
{
    for (char const* name : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        if (auto const* value = non_empty_env(name))
            return value;
    }
    return {};
}

} // namespace quorbel::platform
