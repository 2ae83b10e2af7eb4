#pragma once

#include "shell/shell.hpp"

namespace quorbel {

// The shell of a run without a window: paths of the platform, events dropped
// since no page listens.
class HeadlessShell final : public Shell {
public:
    void emit(std::string_view, nlohmann::ordered_json const&) override { }
    void emit_to(std::string_view, std::string_view, nlohmann::ordered_json const&) override { }
    std::expected<std::filesystem::path, std::string> app_data_dir() const override;
    std::expected<std::filesystem::path, std::string> resource_dir() const override;
    std::filesystem::path log_dir() const override;
    std::string system_locale_name() const override;
};

} // namespace quorbel
