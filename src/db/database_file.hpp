#pragma once

#include "db/sqlite_connection.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace quorbel::db::database_file {

// Stored in the header of every database made from the template ("QRBL"), so
// that another program's SQLite file is never taken for ours.
inline constexpr std::int32_t kApplicationId = 0x5152424C;

enum class Found {
    Missing,
    // Holds no data at all: a copy or a first start that died before writing.
    Empty,
    File,
};

// What lies at the database path, judged without opening it. Refuses, with a
// text for the user, a path that is not a file, a file that is not SQLite, and
// a file or data folder that could be read but never written.
std::expected<Found, std::string> inspect(std::filesystem::path const& database_path);

// The user's text for a file that SQLite refused to open.
std::string open_failure_text(std::filesystem::path const& database_path, DatabaseFailure const& failure);

// Refuses another program's database. Files made before the template carried
// the application id are known by the core tables every template has held.
std::expected<void, std::string> check_ours(Connection& connection, std::filesystem::path const& database_path);

} // namespace quorbel::db::database_file
