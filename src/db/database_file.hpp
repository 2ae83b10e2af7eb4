#pragma once

#include "db/sqlite_connection.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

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

// Refuses a file that SQLite finds damaged anywhere (`PRAGMA quick_check`),
// before anything writes to it.
std::expected<void, std::string> check_intact(Connection& connection, std::filesystem::path const& database_path);

// Whether opening the file for this program leaves it as it is: it carries
// our application id, `migrations::is_current` holds and it is in
// write-ahead-log mode. Only a file that the start will change needs
// `check_intact` first; it reads the whole file. Refuses, as damaged, a file
// whose header or schema cannot be read.
std::expected<bool, std::string> opens_unchanged(Connection& connection, std::filesystem::path const& database_path);

// Refuses another program's database: ours carry the application id, and
// files made before the template carried it hold exactly the template's
// tables with exactly their columns (a table a migration adds, or a column
// the template gained since, may be missing).
std::expected<void, std::string> check_ours(Connection& connection, std::filesystem::path const& database_path);

// Gives a file that passed `check_ours` the application id, so that the next
// start knows it as ours however the template changes.
Result<void> mark_ours(Connection& connection);

// Puts the file in write-ahead-log mode, which it keeps: readers then never
// wait for the writer, and a commit costs one sync of the log. SQLite folds
// the log back into the file, and removes it, when the last connection
// closes. Answers false, leaving the mode as it was, where the file system
// cannot hold the log's shared memory.
Result<bool> use_write_ahead_log(Connection& connection);

// Moves the journal, write-ahead log and shared-memory files beside the
// database path out of SQLite's sight, renamed with the time: left there they
// would be read as part of whatever file is put at that path next. They are
// kept, not deleted, as they may hold the last of someone's data. Answers the
// new names.
std::expected<std::vector<std::filesystem::path>, std::string>
move_aside_companions(std::filesystem::path const& database_path);

} // namespace quorbel::db::database_file
