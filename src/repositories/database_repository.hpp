#pragma once

#include "db/sqlite_connection.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace quorbel::database_repository {

// Writes the whole database as one read transaction sees it into `file`,
// which must be missing or empty: a commit running meanwhile is either wholly
// in the copy or not at all.
Result<void> write_snapshot(db::Connection& connection, std::filesystem::path const& file);

// SQLite's full check of the file (`PRAGMA integrity_check`): every page,
// every row against its table's constraints and every index against its
// table. The first problems it found, none when the file is whole.
Result<std::vector<std::string>> integrity_problems(db::Connection& connection);

} // namespace quorbel::database_repository
