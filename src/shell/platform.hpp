#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace quorbel::platform {

inline constexpr char const* kAppIdentifier = "it.dalvenor.quorbel";

// $XDG_DATA_HOME/<identifier>, else ~/.local/share/<identifier>.
std::expected<std::filesystem::path, std::string> app_data_dir();
// The data dir joined with "logs"; falls back to a relative "logs" folder only
// when no home can be found.
std::filesystem::path log_dir();
// QUORBEL_RESOURCE_DIR when set, else the installed share dir next to the
// executable, else the build tree's resource dir.
std::expected<std::filesystem::path, std::string> resource_dir();
// The prefix of an installed program (holding bin/quorbel and share/quorbel).
std::expected<std::filesystem::path, std::string> install_dir();
// The first of LC_ALL, LC_MESSAGES and LANG that is set, else empty.
std::string system_locale_name();
// Raises the soft open-file limit to the hard one: the usual desktop soft
// limit of 1,024 leaves room for few LAN connections.
void raise_open_file_limit();

} // namespace quorbel::platform
