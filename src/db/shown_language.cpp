/*
 * Builds a language's description by starting from the Italian one and overwriting what differs:
 * first the date, time and number forms from a small table, then the words found in the locale
 * texts. The result takes effect only once it is passed to the setter, which publishes it through
 * one atomic shared pointer. Readers load that pointer and keep an unchanging snapshot.
 */
#include "db/shown_language.hpp"

#include <array>
#include <atomic>

namespace quorbel::db {

namespace {

struct LanguageForms {
    std::string_view code;
    ShownLanguage::DateOrder date_order;
    char decimal_mark;
    // A view, copied as it is into `ShownLanguage`, so it must point at text that outlives every
    // snapshot, as these literals do.
    std::string_view time_lead;
    bool twelve_hour_clock;
    char date_mark = '/';
};

// What the pages' Intl formats write where it differs from the Italian
// "17/12/2026, 08:30" and "7,65": Spanish writes those too, German parts
// the date by points ("17.12.2026, 08:30").
constexpr std::array kFormsUnlikeItalian {
    LanguageForms { "en", ShownLanguage::DateOrder::MonthDayYear, '.', ", ", true },
    LanguageForms { "fr", ShownLanguage::DateOrder::DayMonthYear, ',', " ", false },
    LanguageForms { "de", ShownLanguage::DateOrder::DayMonthYear, ',', ", ", false, '.' },
};

ShownLanguage italian()
{
    return ShownLanguage { .words = {
                               { "qc-outcome-accepted", "ACCETTATO" },
                               { "qc-outcome-rejected", "RESPINTO" },
                               { "qc-outcome-partial", "PARZIALE" },
                               { "yes", "Sì" },
                               { "recalls-control-option", "{protocol} del {date}" },
                               { "documents-ref-delivery-documents", "DDT" },
                               { "documents-ref-companies", "Azienda" },
                               { "documents-ref-foods", "Alimento" },
                               { "no", "No" },
                           } };
}

// Read by every search statement on any thread, replaced whole.
std::atomic<std::shared_ptr<ShownLanguage const>>& in_force()
{
    static std::atomic<std::shared_ptr<ShownLanguage const>> language { std::make_shared<ShownLanguage const>(
        italian()) };
    return language;
}

} // namespace

ShownLanguage shown_language_of(std::string_view code, std::map<std::string, std::string> const& texts)
{
    auto language = italian();
    for (auto const& forms : kFormsUnlikeItalian) {
        // The match is exact: "en" takes the first entry, while "en-US" matches none and keeps the
        // Italian forms.
        if (forms.code == code) {
            language.date_order = forms.date_order;
            language.decimal_mark = forms.decimal_mark;
            language.time_lead = forms.time_lead;
            language.twelve_hour_clock = forms.twelve_hour_clock;
            language.date_mark = forms.date_mark;
        }
    }
    // Only keys listed in `italian()` are looked up, so a new word must be added there first; an
    // empty text still replaces the Italian word.
    for (auto& [key, word] : language.words) {
        if (auto const text = texts.find(key); text != texts.end())
            word = text->second;
    }
    return language;
}

// Two calls may straddle a change of language, so work needing consistent forms should hold one
// result.
std::shared_ptr<ShownLanguage const> shown_language() { return in_force().load(); }

void set_shown_language(ShownLanguage language)
{
    in_force().store(std::make_shared<ShownLanguage const>(std::move(language)));
}

} // namespace quorbel::db
