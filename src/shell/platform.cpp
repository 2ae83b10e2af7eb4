/*
 * Finds the directories the program works with and its locale name from the environment, the place
 * of the executable and a path fixed at build time, and raises the limit on open files. Each
 * lookup reads its source anew, and nothing is cached.
 */
#include "shell/platform.hpp"

#include <sys/resource.h>

#include <cstdlib>
#include <optional>
#include <system_error>

#ifndef QUORBEL_BUILD_RESOURCE_DIR
#error "QUORBEL_BUILD_RESOURCE_DIR must name the build tree's resource dir"
#endif

namespace quorbel::platform {

namespace {

// A variable set to nothing counts as unset, so callers go on to their next choice.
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

// The prefix the executable was installed under (<prefix>/bin/quorbel), when
// the installed resources sit beside it.
std::optional<std::filesystem::path> installed_prefix()
{
    std::error_code ec;
    // The link names the real executable even when the program was started through a symbolic
    // link; "/opt/q/bin/quorbel" gives the prefix "/opt/q".
    auto const executable = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::nullopt;
    auto prefix = executable.parent_path().parent_path();
    if (!std::filesystem::is_directory(prefix / "share" / "quorbel" / "locales", ec))
        return std::nullopt;
    return prefix;
}

} // namespace

std::expected<std::filesystem::path, std::string> app_data_dir()
{
    auto home = data_home();
    if (!home)
        return std::unexpected(home.error());
    return *home / kAppIdentifier;
}

// Without a data directory the logs go to "logs" under the working directory, so this never fails.
std::filesystem::path log_dir()
{
    auto const data = app_data_dir();
    return data ? *data / "logs" : std::filesystem::path("logs");
}

std::expected<std::filesystem::path, std::string> resource_dir()
{
    // The override wins over an installed tree, and the build tree's directory comes last.
    if (auto const* overridden = non_empty_env("QUORBEL_RESOURCE_DIR"))
        return std::filesystem::path(overridden);
    if (auto prefix = installed_prefix())
        return *prefix / "share" / "quorbel";
    return std::filesystem::path(QUORBEL_BUILD_RESOURCE_DIR);
}

std::expected<std::filesystem::path, std::string> install_dir()
{
    if (auto prefix = installed_prefix())
        return *prefix;
    return std::unexpected(std::string("the program does not run from an installed tree"));
}

std::string system_locale_name()
{
    // This is the POSIX order of precedence: LC_ALL overrides the category, and LANG is the
    // default.
    for (char const* name : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        if (auto const* value = non_empty_env(name))
            return value;
    }
    return {};
}

void raise_open_file_limit()
{
    rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max)
        return;
    // A process may raise its soft limit up to the hard one without privileges. `parts_held_open`
    // reads the soft limit too: going from 1024 to 4096 lets a join hold 2048 parts open instead
    // of 512.
    limit.rlim_cur = limit.rlim_max;
    // Failing leaves the old limit, which still works with fewer LAN connections.
    (void)setrlimit(RLIMIT_NOFILE, &limit);
}

} // namespace quorbel::platform
