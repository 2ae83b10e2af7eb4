#pragma once

#include <string>

namespace quorbel::updater {

// The updater's part of the application configuration, fixed when the program
// is built.
struct Settings {
    bool active { true };
    // Scheme, host and port of the update server; the update commands add the
    // endpoint's path and query.
    std::string server;
    // Base64 of the public-key text (untrusted comment line, then the key
    // line) of the key pair that signs the update packages.
    std::string pubkey;
};

Settings built_in_settings();

} // namespace quorbel::updater
