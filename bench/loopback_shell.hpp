#pragma once

// A shell for the benchmarks that run the program's core without a window:
// events go nowhere, the data and resource folders are the platform's
// ($XDG_DATA_HOME, the build's resources) and the LAN is the loopback.

#include "shell/platform.hpp"
#include "shell_interface/shell.hpp"

namespace quorbel::bench {

class LoopbackShell final : public Shell {
public:
    void emit(std::string_view, nlohmann::ordered_json const&) override { }
    void emit_to(std::string_view, std::string_view, nlohmann::ordered_json const&) override { }
    void alert(std::string const&, std::string const&) override { }
    std::expected<void, std::string> set_window_title(std::string_view, std::string_view) override { return {}; }
    std::expected<std::filesystem::path, std::string> app_data_dir() const override { return platform::app_data_dir(); }
    std::expected<std::filesystem::path, std::string> resource_dir() const override { return platform::resource_dir(); }
    std::filesystem::path log_dir() const override { return platform::log_dir(); }
    std::string system_locale_name() const override { return {}; }
    std::expected<boost::asio::ip::address_v4, std::string> lan_address() const override
    {
        return boost::asio::ip::address_v4::loopback();
    }
    boost::asio::ip::address_v4 lan_bind_address() const override { return boost::asio::ip::address_v4::loopback(); }
};

} // namespace quorbel::bench
