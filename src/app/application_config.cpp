/*
 * Puts together the fixed description the shell starts from, with one main window and the
 * updater's built-in settings; the version comes from the build, which fails without it.
 */
#include "app/application_config.hpp"

#include "shell/platform.hpp"

#ifndef QUORBEL_VERSION
#error "QUORBEL_VERSION must carry the project version"
#endif

namespace quorbel::app {

std::string main_window_title() { return std::string("Quorbel - Tracciabilità Alimentare ") + QUORBEL_VERSION; }

ApplicationConfig build_application_config()
{
    // The window opens maximized; 1024 by 550 is its other size and must stay at or above the 900
    // by 500 minimum.
    return ApplicationConfig {
        .product_name = "Quorbel",
        .version = QUORBEL_VERSION,
        .identifier = platform::kAppIdentifier,
        .description = "Tracciabilità Alimentare",
        .windows = { WindowConfig {
            .label = "main",
            .url = "index.html",
            .title = main_window_title(),
            .width = 1024,
            .height = 550,
            .min_width = 900,
            .min_height = 500,
            .maximized = true,
        } },
        .updater = updater::built_in_settings(),
    };
}

} // namespace quorbel::app
