#pragma once

#include "updater/updater_settings.hpp"

#include <string>
#include <vector>

namespace quorbel::app {

struct WindowConfig {
    std::string label;
    std::string url;
    std::string title;
    int width { 0 };
    int height { 0 };
    int min_width { 0 };
    int min_height { 0 };
    bool maximized { false };
};

// The fixed description of the program that the shell receives at start.
struct ApplicationConfig {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::string description;
    std::vector<WindowConfig> windows;
    updater::Settings updater;
};

ApplicationConfig build_application_config();

// "Quorbel - Tracciabilità Alimentare " followed by the running version.
std::string main_window_title();

} // namespace quorbel::app
