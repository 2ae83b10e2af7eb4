#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

// How the pages write dates, numbers and badge words in the desktop
// language, which the search functions (db/search_functions.hpp) match. One
// for the whole process, so the desktop command and the LAN route answer the
// same; it changes when the desktop language does.
namespace quorbel::db {

struct ShownLanguage {
    enum class DateOrder { DayMonthYear, MonthDayYear };
    DateOrder date_order = DateOrder::DayMonthYear;
    // A typed date may part its fields with "/" or, where it is no decimal
    // mark, "." (the pages write "17/12/2026", "12/17/2026", "17.12.2026").
    char decimal_mark = ',';
    // What comes between a date and its time ("17/12/2026, 08:30"), and
    // whether the time is on a 12-hour clock ("12/17/2026, 08:30 AM").
    std::string_view time_lead = ", ";
    bool twelve_hour_clock = false;
    // What parts a date's fields where the pages write it.
    char date_mark = '/';
    // The shown text of each locale key a search statement matches
    // (`shown_word`): the QC outcome badges, yes/no, the form of a recall's
    // control choice and the kinds of a document's reference.
    std::map<std::string, std::string, std::less<>> words;
};

// The shown language of the language `code` ("en", "de"…), with the words
// taken from that language's locale texts; a key they lack keeps its
// Italian word, and a language whose forms are unknown writes the Italian
// forms.
ShownLanguage shown_language_of(std::string_view code, std::map<std::string, std::string> const& texts);

// The one in force: Italian until the desktop language is set.
std::shared_ptr<ShownLanguage const> shown_language();
void set_shown_language(ShownLanguage language);

} // namespace quorbel::db
