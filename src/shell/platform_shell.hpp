#pragma once

#include "shell_interface/shell.hpp"

namespace quorbel::shell {

// A shell whose folders and locale are this machine's own (shell/platform),
// as for the desktop and for the page test host alike.
class PlatformShell : public Shell {
public:
    std::expected<std::filesystem::path, std::string> app_data_dir() const final;
    std::expected<std::filesystem::path, std::string> resource_dir() const final;
    std::filesystem::path log_dir() const final;
    std::string system_locale_name() const final;
};

} // namespace quorbel::shell
