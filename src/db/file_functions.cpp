/*
 * Lets SQL ask about the disk: a callback registered on the connection unpacks its SQL arguments
 * and hands them to the reachable_file check.
 */
#include "db/file_functions.hpp"

#include "ground/reachable_file.hpp"

#include <optional>
#include <string>

namespace quorbel::db {

namespace {

std::string text_of(sqlite3_value* value)
{
    auto const* text = reinterpret_cast<char const*>(sqlite3_value_text(value));
    // The bytes are counted after the conversion to UTF-8 above, so the length fits this text;
    // NULL gives an empty string.
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_value_bytes(value))) : std::string();
}

void reaches_regular_file(sqlite3_context* context, int, sqlite3_value** arguments)
{
    auto const within = sqlite3_value_type(arguments[2]) == SQLITE_NULL
        ? std::nullopt
        : std::optional<std::filesystem::path>(text_of(arguments[2]));
    // A NULL path answers 0 without the check being run.
    bool const reached = sqlite3_value_type(arguments[0]) != SQLITE_NULL
        && reachable_file::reaches_regular_file(text_of(arguments[0]), sqlite3_value_int64(arguments[1]) != 0, within);
    sqlite3_result_int(context, reached ? 1 : 0);
}

} // namespace

void add_file_functions(sqlite3* handle)
{
    // SQLite enforces the count of 3, so the callback reads arguments[0] to arguments[2] without
    // testing it.
    sqlite3_create_function(handle, "reaches_regular_file", 3, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr,
                            reaches_regular_file, nullptr, nullptr);
}

} // namespace quorbel::db
