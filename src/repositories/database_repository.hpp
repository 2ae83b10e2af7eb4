#pragma once

#include "db/sqlite_connection.hpp"

#include <filesystem>

namespace quorbel::database_repository {

// Writes the whole database as one read transaction sees it into `file`,
// which must be missing or empty: a commit running meanwhile is either wholly
// in the copy or not at all.
Result<void> write_snapshot(db::Connection& connection, std::filesystem::path const& file);

} // namespace quorbel::database_repository
