#include "services/configuration_service.hpp"

#include "app/logging.hpp"
#include "repositories/configuration_repository.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace quorbel::configuration_service {

namespace {

constexpr std::string_view kTarget = "quorbel_lib::services::configuration_service";

// Unicode white space, as UTF-8.
constexpr std::array<std::string_view, 25> kSpaces {
    " ",      "\t",     "\n",     "\v",     "\f",     "\r",     "\u0085", "\u00A0", "\u1680",
    "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006", "\u2007", "\u2008",
    "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000",
};

// The width of the white space `at_edge` finds at one end of `text`, or 0.
template <class AtEdge>
std::size_t space_width(std::string_view text, AtEdge at_edge)
{
    for (auto const space : kSpaces) {
        if (at_edge(text, space))
            return space.size();
    }
    return 0;
}

std::string_view trim(std::string_view text)
{
    auto const at_start = [](std::string_view t, std::string_view space) { return t.starts_with(space); };
    auto const at_end = [](std::string_view t, std::string_view space) { return t.ends_with(space); };
    while (auto const width = space_width(text, at_start))
        text.remove_prefix(width);
    while (auto const width = space_width(text, at_end))
        text.remove_suffix(width);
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
