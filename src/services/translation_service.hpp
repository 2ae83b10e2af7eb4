#pragma once

#include "state/app_state.hpp"

#include <nlohmann/json.hpp>

#include <expected>
#include <filesystem>
#include <string>

namespace quorbel::translation_service {

// Reads every "<code>.json" directly inside `directory` into a new table.
// One unreadable entry or file that is not a JSON object of strings fails the
// whole reading with that error's text; other extensions are skipped.
std::expected<TranslationTable, std::string> read_locale_dir(std::filesystem::path const& directory);

// The table as pages and LAN clients receive it: code -> key -> text.
nlohmann::ordered_json table_json(TranslationTable const& table);

// The installed "locales" dir when it exists, else the source tree's, so a
// development build serves the translations being edited.
std::filesystem::path resolve_locales_dir(std::filesystem::path const& resource_dir);

// Makes every search match dates, numbers and badge words as the pages write
// them in the language `code`, its words read from its locale file (under
// resolve_locales_dir(resource_dir)). When that file cannot be read the
// forms still follow `code`, the words stay Italian, and the failure's text
// is given back.
std::expected<void, std::string> follow_language_in_searches(std::filesystem::path const& resource_dir,
                                                             std::string_view code);

} // namespace quorbel::translation_service
