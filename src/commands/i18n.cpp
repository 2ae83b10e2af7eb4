/*
 * Loads the translation tables, answers texts and locale codes from them, and switches the desktop
 * language. load_translations fills the shared I18nData that the other commands read through with
 * and change through update. Until it has run, get_locale_string has only what that state already
 * held. set_locale carries a new language on to the configuration, the searches, the shell and the
 * page.
 */
#include "commands/i18n.hpp"

#include "commands/application.hpp"
#include "commands/domain_commands.hpp"
#include "services/configuration_service.hpp"
#include "services/list_search_service.hpp"
#include "services/translation_service.hpp"

namespace quorbel::commands {

namespace {

// The failures of loading are logged with their text, not an error's debug form.
constexpr CommandDomain kDomain { RejectAs::Plain, "quorbel_lib::commands::i18n" };

CommandResult load_translations(CommandContext const& context)
{
    logging::info(kDomain.target, "Loading translations...");
    auto const resources = context.application().shell().resource_dir();
    if (!resources) {
        logging::error(kDomain.target, "Locale_dir error " + resources.error());
        return kDomain.rejected(resources.error());
    }
    auto table = translation_service::read_locale_dir(*resources / "locales");
    if (!table) {
        logging::error(kDomain.target, "Entry error " + table.error());
        return kDomain.rejected(table.error());
    }
    // The JSON is made before the table is moved into the state below; in the other order it would
    // be built from a moved-from table.
    auto answer = translation_service::table_json(*table);
    // Without an i18n state the page still gets its translations, but they are not kept. With one,
    // the new table replaces the old one whole, so a language no longer read from the folder
    // disappears.
    if (auto state = context.application().i18n_state())
        state->update([&](I18nData& data) { data.translations = std::move(*table); });
    return answer;
}

CommandResult get_available_locales(CommandContext const& context)
{
    auto const state = TRY(context.i18n_state());
    // The codes are the keys of the loaded table; an empty table gives an empty array, not an
    // error.
    return state->with([](I18nData const& data) {
        Json codes = Json::array();
        for (auto const& [code, texts] : data.translations)
            codes.push_back(code);
        return codes;
    });
}

CommandResult get_locale(CommandContext const& context)
{
    auto const state = TRY(context.i18n_state());
    return Json(state->with([](I18nData const& data) { return data.locale; }));
}

CommandResult get_locale_string(CommandContext const& context)
{
    auto const state = TRY(context.i18n_state());
    auto const key = TRY(context.args().required<std::string>("key"));
    // A text that cannot be found is answered with its key, and no other language is tried. With
    // locale "fr" and only "it" and "en" loaded, "menu.title" comes back as "menu.title". The
    // lambda returns by value, so the result does not refer to the shared table once with has
    // ended.
    return Json(state->with([&](I18nData const& data) {
        auto const language = data.translations.find(data.locale);
        if (language == data.translations.end())
            return key;
        auto const text = language->second.find(key);
        return text == language->second.end() ? key : text->second;
    }));
}

CommandResult set_locale(CommandContext const& context)
{
    auto const state = TRY(context.i18n_state());
    auto const locale = TRY(context.args().required<std::string>("locale"));
    // The state changes first and the locale is not checked against the loaded table. If saving
    // fails below, the failure is logged and the new language still holds for the running
    // application.
    state->update([&](I18nData& data) { data.locale = locale; });
    if (auto app_state = context.application().app_state()) {
        auto const saved = configuration_service::set_string(*app_state->pool,
                                                             configuration_service::kDesktopLanguageKey, locale);
        if (!saved)
            logging::error(kDomain.target, "Failed to save desktop locale: " + saved.error().description());
    }
    follow_language_in_searches(context.application(), locale);
    context.application().shell().set_page_language(locale);
    // Sent after the state holds the new locale, so a page that reacts by calling get_locale reads
    // the new value.
    context.application().shell().emit(kLocaleChangedEvent, Json(locale));
    return Json(nullptr);
}

} // namespace

// Works in two independent steps: first the words the searches use, then the stored indexes. A
// failure in the first is logged as a warning and does not stop the second.
void follow_language_in_searches(Application const& application, std::string_view language)
{
    auto const resources = application.shell().resource_dir();
    // An unknown resource folder becomes an empty path here, so the call is still made and its
    // outcome is read from followed.
    auto const followed = translation_service::follow_language_in_searches(resources.value_or(std::filesystem::path()),
                                                                           language);
    if (!followed)
        logging::warn(kDomain.target, "Searches keep the Italian words: " + followed.error());
    // The pool is tested as well as the state because it is dereferenced below; without either,
    // the indexes are left alone.
    if (auto const state = application.app_state(); state && state->pool) {
        if (auto const kept = list_search_service::begin_keeping_search_indexes(*state->pool, state->search_making,
                                                                                db::KeptWhen::stale);
            !kept)
            logging::error(kDomain.target, "Failed to keep the search indexes: " + kept.error().description());
    }
}

void register_i18n_commands(CommandTable& table)
{
    DomainCommands commands(table, kDomain);
    commands.add("load_translations", load_translations);
    commands.add("get_available_locales", get_available_locales);
    commands.add("get_locale", get_locale);
    commands.add("get_locale_string", get_locale_string);
    commands.add("set_locale", set_locale);
}

} // namespace quorbel::commands
