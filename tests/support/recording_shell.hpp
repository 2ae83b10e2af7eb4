#pragma once

#include "shell_interface/shell.hpp"
#include "updater/updater_settings.hpp"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quorbel::testing {

struct EmittedEvent {
    std::string label; // empty when sent to every window
    std::string event;
    nlohmann::ordered_json payload;
};

// A shell that records the events the core sends and answers with the
// directories a test chose.
class RecordingShell final : public Shell {
public:
    RecordingShell(std::filesystem::path data_dir, std::filesystem::path resource_dir);

    void emit(std::string_view event, nlohmann::ordered_json const& payload) override;
    void emit_to(std::string_view label, std::string_view event, nlohmann::ordered_json const& payload) override;
    void alert(std::string const& title, std::string const& text) override;
    std::expected<void, std::string> set_window_title(std::string_view label, std::string_view title) override;
    std::expected<std::filesystem::path, std::string> app_data_dir() const override { return m_data_dir; }
    std::expected<std::filesystem::path, std::string> resource_dir() const override { return m_resource_dir; }
    std::filesystem::path log_dir() const override { return m_data_dir / "logs"; }
    std::string system_locale_name() const override { return m_locale_name; }
    std::expected<std::filesystem::path, std::string> install_dir() const override;
    updater::Settings updater_settings() const override { return m_updater_settings; }
    // Loopback unless a test says otherwise, so LAN servers of the tests
    // never listen beyond this machine.
    std::expected<boost::asio::ip::address_v4, std::string> lan_address() const override { return m_lan_address; }
    boost::asio::ip::address_v4 lan_bind_address() const override { return boost::asio::ip::address_v4::loopback(); }

    void set_system_locale_name(std::string name) { m_locale_name = std::move(name); }
    void set_resource_dir(std::filesystem::path directory) { m_resource_dir = std::move(directory); }
    void set_data_dir(std::filesystem::path directory) { m_data_dir = std::move(directory); }
    void set_install_dir(std::filesystem::path directory) { m_install_dir = std::move(directory); }
    void set_updater_settings(updater::Settings settings) { m_updater_settings = std::move(settings); }
    void set_lan_address(std::expected<boost::asio::ip::address_v4, std::string> address)
    {
        m_lan_address = std::move(address);
    }
    std::vector<EmittedEvent> events() const;
    // Every alert shown so far, as "title: text".
    std::vector<std::string> alerts() const;
    // The title set on the window "main", the only window this shell has.
    std::string main_window_title() const;

private:
    std::filesystem::path m_data_dir;
    std::filesystem::path m_resource_dir;
    std::string m_locale_name;
    std::optional<std::filesystem::path> m_install_dir;
    updater::Settings m_updater_settings { updater::built_in_settings() };
    std::expected<boost::asio::ip::address_v4, std::string> m_lan_address { boost::asio::ip::address_v4::loopback() };
    mutable std::mutex m_mutex;
    std::vector<EmittedEvent> m_events;
    std::vector<std::string> m_alerts;
    std::string m_main_window_title;
};

} // namespace quorbel::testing
