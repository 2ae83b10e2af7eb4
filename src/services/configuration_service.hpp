#pragma once

#include "db/pool.hpp"
#include "records/configuration_records.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace quorbel::configuration_service {

inline constexpr std::string_view kDesktopLanguageKey = "quorbel_language_desktop";
inline constexpr std::string_view kLanAutostartKey = "lan_server_autostart";
inline constexpr std::string_view kFallbackLanguage = "it";

Result<std::vector<Configuration>> get_configurations(db::Pool& pool);
Result<std::string> set_configuration(db::Pool& pool, std::string_view key, std::string_view value);
Result<void> set_string(db::Pool& pool, std::string_view key, std::string_view value);

// The language part of a locale name ("pt_BR.UTF-8" -> "pt"); empty for the
// C and POSIX locales and for an empty name.
std::string language_of_locale(std::string_view locale_name);

// The start-up language: the stored setting when not blank, else the
// system's language (stored), else "it". Never fails.
std::string get_desktop_language(db::Pool& pool, std::string_view system_locale_name);

} // namespace quorbel::configuration_service
