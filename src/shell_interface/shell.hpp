#pragma once

#include <boost/asio/ip/address_v4.hpp>
#include <nlohmann/json.hpp>

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace quorbel {

namespace updater {
struct Settings;
}

// What the core needs of the desktop shell. The GTK shell and the page test
// host implement it; the core never sees a window or a web view.
class Shell {
public:
    virtual ~Shell() = default;

    // Sends an event to every page of every window.
    virtual void emit(std::string_view event, nlohmann::ordered_json const& payload) = 0;
    // Sends an event to the pages of the window with this label.
    virtual void emit_to(std::string_view label, std::string_view event, nlohmann::ordered_json const& payload) = 0;

    // Tells the user something no page asked about (a damaged database, a
    // log moved aside at start): a warning dialog over the main window. Safe
    // from any thread; returns at once.
    virtual void alert(std::string const& title, std::string const& text) = 0;

    // Fails when no window carries the label or the title cannot be set.
    virtual std::expected<void, std::string> set_window_title(std::string_view label, std::string_view title) = 0;

    virtual std::expected<std::filesystem::path, std::string> app_data_dir() const = 0;
    virtual std::expected<std::filesystem::path, std::string> resource_dir() const = 0;
    virtual std::filesystem::path log_dir() const = 0;
    // The user's locale name as the system gives it, empty when it gives none.
    virtual std::string system_locale_name() const = 0;

    // The installed program's own tree (bin/, share/quorbel), which an update
    // replaces as a whole; an error when the program runs from elsewhere. A
    // relaunch after an update starts bin/quorbel of this tree, since the
    // running executable's file is gone by then.
    virtual std::expected<std::filesystem::path, std::string> install_dir() const;
    virtual updater::Settings updater_settings() const;
    // The machine's address on the LAN: the first IPv4 address of an adapter
    // that carries a default route, or the reason there is none.
    virtual std::expected<boost::asio::ip::address_v4, std::string> lan_address() const;
    // The desktop language, for what the pages' own controls write (the order
    // of day, month and year in a date field); nothing where no web view is.
    virtual void set_page_language(std::string const&) { }
    // Where the LAN server listens: every IPv4 interface.
    virtual boost::asio::ip::address_v4 lan_bind_address() const { return boost::asio::ip::address_v4::any(); }
};

} // namespace quorbel
