#include "services/configuration_service.hpp"

#include "app/logging.hpp"
#include "repositories/configuration_repository.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace quorbel::configuration_service {

namespace {

constexpr std::string_view kTarget = "quorbel_lib::services::configuration_service";

// The white space of Unicode as UTF-8, beyond the ASCII set.
constexpr std::array<std::string_view, 19> kWideSpaces {
    "\u0085", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006",
    "\u2007", "\u2008", "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000",
};

bool strip_space_prefix(std::string_view& text)
{
    if (!text.empty() && std::string_view(" \t\n\v\f\r").contains(text.front())) {
        text.remove_prefix(1);
        return true;
    }
    for (auto const space : kWideSpaces) {
        if (text.starts_with(space)) {
            text.remove_prefix(space.size());
            return true;
        }
    }
    return false;
}

bool strip_space_suffix(std::string_view& text)
{
    if (!text.empty() && std::string_view(" \t\n\v\f\r").contains(text.back())) {
        text.remove_suffix(1);
        return true;
    }
    for (auto const space : kWideSpaces) {
        if (text.ends_with(space)) {
            text.remove_suffix(space.size());
            return true;
        }
    }
    return false;
}

std::string_view trim(std::string_view text)
{
    while (strip_space_prefix(text)) { }
    while (strip_space_suffix(text)) { }
    return text;
}

Result<std::optional<std::string>> read_setting(db::Pool& pool, std::string_view key)
{
    auto connection = TRY(pool.acquire());
    return configuration_repository::get_value(*connection, key);
}

} // namespace

Result<std::vector<Configuration>> get_configurations(db::Pool& pool)
{
    auto connection = TRY(pool.acquire());
    return configuration_repository::get_all(*connection);
}

Result<std::string> set_configuration(db::Pool& pool, std::string_view key, std::string_view value)
{
    auto connection = TRY(pool.acquire());
    return configuration_repository::set_integer(*connection, key, value);
}

Result<void> set_string(db::Pool& pool, std::string_view key, std::string_view value)
{
    auto connection = TRY(pool.acquire());
    return configuration_repository::set_string(*connection, key, value);
}

std::string language_of_locale(std::string_view locale_name)
{
    auto const language = locale_name.substr(0, locale_name.find_first_of("-_.@"));
    if (language == "C" || language == "POSIX")
        return {};
    std::string lowered(language);
    std::ranges::transform(lowered, lowered.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowered;
}

std::string get_desktop_language(db::Pool& pool, std::string_view system_locale_name)
{
    auto const stored = read_setting(pool, kDesktopLanguageKey);
    if (!stored)
        return std::string(kFallbackLanguage);
    if (*stored) {
        auto const trimmed = trim(**stored);
        if (!trimmed.empty())
            return std::string(trimmed);
    }
    auto language = language_of_locale(system_locale_name);
    if (language.empty())
        language = kFallbackLanguage;
    if (auto saved = set_string(pool, kDesktopLanguageKey, language); !saved)
        logging::warn(kTarget, "Impossibile salvare quorbel_language_desktop: " + saved.error().description());
    return language;
}

} // namespace quorbel::configuration_service
