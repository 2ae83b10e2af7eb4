#pragma once

#include "db/pool.hpp"

#include <expected>
#include <filesystem>
#include <string>

// What every opening of the records' file runs before anything else uses it:
// at start, and when a restored file takes the place of the open one.
namespace quorbel::db::opening {

enum class WholeFileCheck {
    Done,
    // The file opens unchanged and the start skipped the walk through it; it
    // is owed in the background.
    Skipped,
};

// Checks, marks, switches to the write-ahead log and migrates the file of
// `pool`. A damaged file, or one that is not ours, leaves here untouched.
std::expected<WholeFileCheck, std::string> make_ready(Pool& pool, std::filesystem::path const& database_path);

} // namespace quorbel::db::opening
