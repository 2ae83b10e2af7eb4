/*
 * Default answers for shells that override neither method.
 */
#include "shell_interface/shell.hpp"

#include "shell/platform.hpp"
#include "updater/updater_settings.hpp"

namespace quorbel {

std::expected<std::filesystem::path, std::string> Shell::install_dir() const { return platform::install_dir(); }

// Returning by value needs the complete Settings type, which the interface only forward-declares.
updater::Settings Shell::updater_settings() const { return updater::built_in_settings(); }

} // namespace quorbel
