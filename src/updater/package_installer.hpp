#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace quorbel::updater {

// Unpacks a .tar.gz into `destination`, an existing empty directory. Refuses
// the whole package when an entry would land outside it (an absolute name, a
// ".." step, a hard link out of the tree or a write through a symbolic link).
std::expected<void, std::string> unpack_package(std::filesystem::path const& archive,
                                                std::filesystem::path const& destination);

// The updater replaces only a tree of its own: every entry of `installed`, to
// two levels deep, must also be in `replacement`, so that a program installed
// straight into a shared prefix (/usr/local, ~/.local) never takes the other
// programs' files with it.
std::expected<void, std::string> check_replaces_own_tree(std::filesystem::path const& installed,
                                                         std::filesystem::path const& replacement);

// Swaps two paths of one file system in a single step: at every moment each
// name holds one whole tree.
std::expected<void, std::string> exchange_paths(std::filesystem::path const& first, std::filesystem::path const& second);

} // namespace quorbel::updater
