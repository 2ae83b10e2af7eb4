/*
 * Loads interface texts from JSON locale files and sets the language that searches follow. Both
 * tasks read a file whole and accept it only as a flat object of strings, handing errors back as
 * plain text. Reading a directory stops at the first failure, while a language change reads the
 * single file its code names and takes effect even when that file fails.
 */
#include "services/translation_service.hpp"

#include "db/shown_language.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#ifndef QUORBEL_SOURCE_LOCALES_DIR
#error "QUORBEL_SOURCE_LOCALES_DIR must name the source tree's locales dir"
#endif

namespace quorbel::translation_service {

namespace {

std::expected<std::string, std::string> read_text(std::filesystem::path const& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    // Inserting an empty stream buffer sets the fail bit, so an empty file is reported as
    // unreadable too.
    if (!file || !(content << file.rdbuf()))
        // Named without its folder: the text reaches LAN clients, which learn
        // nothing of where the program lies.
        return std::unexpected(fmt::format("cannot read {}", path.filename().string()));
    return content.str();
}

// Only one level of strings passes: a top-level array gives "invalid type: array, expected a map",
// and a single number among the values rejects the file instead of being skipped.
std::expected<std::map<std::string, std::string>, std::string> parse_translations(std::string const& text)
{
    nlohmann::json parsed;
    try {
        parsed = nlohmann::json::parse(text);
    } catch (nlohmann::json::exception const& error) {
        return std::unexpected(std::string(error.what()));
    }
    if (!parsed.is_object())
        return std::unexpected(fmt::format("invalid type: {}, expected a map", parsed.type_name()));
    std::map<std::string, std::string> texts;
    for (auto const& [key, value] : parsed.items()) {
        if (!value.is_string())
            return std::unexpected(
                fmt::format("invalid type: {} for key `{}`, expected a string", value.type_name(), key));
        texts.emplace(key, value.get<std::string>());
    }
    return texts;
}

// The texts of the language `code`, which comes from a page and so names a
// file only as a plain name.
std::expected<std::map<std::string, std::string>, std::string> locale_texts(std::filesystem::path const& directory,
                                                                            std::string_view code)
{
    // Dots and slashes are refused, so pt-BR leads to pt-BR.json while ../x is never looked up on
    // disk. The unsigned char parameter matters because std::isalnum is undefined for negative
    // values.
    bool const plain_name = !code.empty()
        && std::ranges::all_of(code, [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_'; });
    if (!plain_name)
        return std::unexpected(fmt::format("no locale file is named `{}`", code));
    auto const text = read_text(directory / (std::string(code) + ".json"));
    if (!text)
        return std::unexpected(text.error());
    return parse_translations(*text);
}

} // namespace

std::expected<TranslationTable, std::string> read_locale_dir(std::filesystem::path const& directory)
{
    std::error_code ec;
    std::filesystem::directory_iterator entries(directory, ec);
    if (ec)
        return std::unexpected(ec.message());
    TranslationTable table;
    // A failing increment sets ec and turns the iterator into the end one, so the loop just stops;
    // the test after it tells a broken-off listing from a finished one.
    for (; entries != std::filesystem::directory_iterator(); entries.increment(ec)) {
        auto const& path = entries->path();
        if (path.extension() != ".json")
            continue;
        auto const text = read_text(path);
        if (!text)
            return std::unexpected(text.error());
        auto texts = parse_translations(*text);
        if (!texts)
            return std::unexpected(texts.error());
        // The stem is the language code: it.json is stored under "it".
        table.insert_or_assign(path.stem().string(), std::move(*texts));
    }
    if (ec)
        return std::unexpected(ec.message());
    return table;
}

nlohmann::ordered_json table_json(TranslationTable const& table)
{
    // Starting from object() makes an empty table an empty object rather than null.
    auto json = nlohmann::ordered_json::object();
    for (auto const& [code, texts] : table) {
        // The reference is used only until the next code is added, which may move the stored
        // elements.
        auto& language = json[code] = nlohmann::ordered_json::object();
        for (auto const& [key, text] : texts)
            language[key] = text;
    }
    return json;
}

std::filesystem::path resolve_locales_dir(std::filesystem::path const& resource_dir)
{
    std::error_code ec;
    auto installed = resource_dir / "locales";
    // This overload does not throw; a check that fails counts as not installed and leads to the
    // source folder.
    if (std::filesystem::exists(installed, ec))
        return installed;
    return std::filesystem::path(QUORBEL_SOURCE_LOCALES_DIR);
}

std::expected<void, std::string> follow_language_in_searches(std::filesystem::path const& resource_dir,
                                                             std::string_view code)
{
    auto const texts = locale_texts(resolve_locales_dir(resource_dir), code);
    // Set before the failure is returned, with an empty map in place of the texts, so the switch
    // never waits for a readable file.
    db::set_shown_language(db::shown_language_of(code, texts.value_or(std::map<std::string, std::string> {})));
    if (!texts)
        return std::unexpected(texts.error());
    return {};
}

} // namespace quorbel::translation_service
