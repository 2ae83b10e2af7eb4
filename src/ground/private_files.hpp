#pragma once

#include <expected>
#include <filesystem>
#include <string>

// The data folder holds the records, their logs and the web view's storage:
// only the user who runs the program may read any of it, whatever the umask
// or an earlier version left.
namespace quorbel::private_files {

// Takes the group's and others' permission bits off `path` when it has any;
// a missing path is left missing. A failure is logged, not fatal: the file
// stays usable, only wider than it should be.
void keep_private(std::filesystem::path const& path);

// Creates `directory` and its missing ancestors, then keeps `directory`
// itself private.
std::expected<void, std::string> make_private_directory(std::filesystem::path const& directory);

} // namespace quorbel::private_files
