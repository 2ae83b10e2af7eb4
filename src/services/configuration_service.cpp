/*
 * Reads and writes the stored settings and picks the start-up language. Each setter opens its own
 * write transaction. The language choice tries the stored setting, then the system locale, then
 * the fallback, and stores what it had to work out, so later starts find it in the first step.
 */
#include "services/configuration_service.hpp"

#include "ground/logging.hpp"
#include "ground/text.hpp"
#include "repositories/configuration_repository.hpp"
#include "services/service_support.hpp"

#include <algorithm>
#include <cctype>

namespace quorbel::configuration_service {

namespace {

constexpr std::string_view kTarget = "quorbel_lib::services::configuration_service";

Result<std::optional<std::string>> read_setting(db::Pool& pool, std::string_view key)
{
    auto connection = TRY(pool.acquire());
    return configuration_repository::get_value(*connection, key);
}

} // namespace

Result<std::vector<Configuration>> get_configurations(db::Pool& pool)
{
    return service_support::read_pooled(pool, configuration_repository::get_all);
}

Result<std::string> set_configuration(db::Pool& pool, std::string_view key, std::string_view value)
{
    return db::with_write_transaction(pool, [&](db::WriteTransaction& transaction) {
        return configuration_repository::set_integer(transaction, key, value);
    });
}

Result<void> set_string(db::Pool& pool, std::string_view key, std::string_view value)
{
    return db::with_write_transaction(pool, [&](db::WriteTransaction& transaction) {
        return configuration_repository::set_string(transaction, key, value);
    });
}

std::string language_of_locale(std::string_view locale_name)
{
    // Without a separator the search gives `npos` and the whole name is kept; "C.UTF-8" is cut to
    // "C" and so counts as no language.
    auto const language = locale_name.substr(0, locale_name.find_first_of("-_.@"));
    if (language == "C" || language == "POSIX")
        return {};
    std::string lowered(language);
    // `std::tolower` is undefined for negative values, hence the `unsigned char` parameter.
    std::ranges::transform(lowered, lowered.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowered;
}

std::string get_desktop_language(db::Pool& pool, std::string_view system_locale_name)
{
    auto const stored = read_setting(pool, kDesktopLanguageKey);
    // A failed read answers the fallback without saving it, so a passing error does not fix the
    // language for later starts.
    if (!stored)
        return std::string(kFallbackLanguage);
    if (*stored) {
        auto const trimmed = text::trim(**stored);
        if (!trimmed.empty())
            return std::string(trimmed);
    }
    // Reached when the setting is absent or blank: "de_AT" gives and stores "de", "POSIX" gives
    // and stores "it".
    auto language = language_of_locale(system_locale_name);
    if (language.empty())
        language = kFallbackLanguage;
    // A failed save is only logged; the language still holds for this start, and the next one
    // works it out again.
    if (auto saved = set_string(pool, kDesktopLanguageKey, language); !saved)
        logging::warn(kTarget, "Impossibile salvare quorbel_language_desktop: " + saved.error().description());
    return language;
}

} // namespace quorbel::configuration_service
