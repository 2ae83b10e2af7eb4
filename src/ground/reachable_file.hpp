#pragma once

#include <filesystem>
#include <optional>
#include <string>

// Whether a stored path may be reached and names a file. A path someone at
// the desktop picked is reached as it is stored; one that came over the LAN
// only inside a folder of our own, so that no client learns what lies
// elsewhere on the disk. The documents' list and its search both ask here,
// so the badge a row shows is the one its search matches.
namespace quorbel::reachable_file {

// The path made absolute, with links and ".." resolved; none when that
// fails.
std::optional<std::filesystem::path> resolved_path(std::filesystem::path const& path);

// Whether `path` lies strictly inside `directory`, both resolved.
bool lies_inside(std::filesystem::path const& path, std::filesystem::path const& directory);

// The stored path as it is reached: as stored when `as_stored`, else
// resolved and only while it lies inside `within` (resolved; none: never).
std::optional<std::filesystem::path> reachable_path(std::string const& stored, bool as_stored,
                                                    std::optional<std::filesystem::path> const& within);

// Whether `path`, links followed, names a regular file; false when its facts
// cannot be read.
bool names_regular_file(std::filesystem::path const& path);

// Whether the stored path is reached (as above) and names a regular file.
bool reaches_regular_file(std::string const& stored, bool as_stored,
                          std::optional<std::filesystem::path> const& within);

} // namespace quorbel::reachable_file
