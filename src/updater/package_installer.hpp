#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace quorbel::updater {

// Unpacks a .tar.gz into `destination`, an existing empty directory. Refuses
// the whole package when an entry would land outside it (an absolute name, a
// ".." step, a hard link out of the tree, a symbolic link that leads out of it
// or a write through a symbolic link), when it is neither a file, a folder
// nor a symbolic link (a device, a FIFO, a socket), when its mode has the
// setuid or setgid bit or lets anyone write, or when the files together would
// hold more than `largest_unpacked_bytes`.
std::expected<void, std::string> unpack_package(std::filesystem::path const& archive,
                                                std::filesystem::path const& destination,
                                                std::uint64_t largest_unpacked_bytes);

// The updater replaces only a tree of its own: every entry of `installed`, to
// two levels deep, must also be in `replacement`, so that a program installed
// straight into a shared prefix (/usr/local, ~/.local) never takes the other
// programs' files with it.
std::expected<void, std::string> check_replaces_own_tree(std::filesystem::path const& installed,
                                                         std::filesystem::path const& replacement);

// Swaps two paths of one file system in a single step: at every moment each
// name holds one whole tree.
std::expected<void, std::string> exchange_paths(std::filesystem::path const& first,
                                                std::filesystem::path const& second);

} // namespace quorbel::updater
