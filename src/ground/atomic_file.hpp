#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Files that appear at their path whole or not at all: written beside the
// target, flushed to disk and then renamed over it, so a failed write or a
// crash leaves no partial file and keeps a former target as it was.
namespace quorbel::atomic_file {

using Outcome = std::expected<void, std::string>;

// Fills `staged`, an empty file that only the owner may read or write.
using Writer = std::function<Outcome(std::filesystem::path const& staged)>;

// A new file beside `target`, filled by `writer` and on disk but not yet in
// its place; nothing is left behind when writing fails.
[[nodiscard]] std::expected<std::filesystem::path, std::string> stage(std::filesystem::path const& target,
                                                                      Writer const& writer);

// A staged copy of `source`, with its permissions, for `target`.
[[nodiscard]] std::expected<std::filesystem::path, std::string> stage_copy(std::filesystem::path const& source,
                                                                           std::filesystem::path const& target);

// Moves a staged file over `target` in one step. A failure keeps the staged
// file for another try; removing it is then the caller's.
[[nodiscard]] Outcome put_in_place(std::filesystem::path const& staged, std::filesystem::path const& target);

// Stages and puts in place in one go.
[[nodiscard]] Outcome write(std::filesystem::path const& target, Writer const& writer);

// Like write, but never replaces a file: answers false, leaving nothing
// behind, when `target` already exists. The file is readable and writable by
// its owner only.
[[nodiscard]] std::expected<bool, std::string> write_new(std::filesystem::path const& target, Writer const& writer);

// A writer that fills the staged file with `bytes`, which must outlive the call.
Writer bytes_writer(std::string_view bytes);

[[nodiscard]] Outcome copy(std::filesystem::path const& source, std::filesystem::path const& target);

// A file name that `stage` makes (".<target>.part-" and six letters or
// digits), split into the target's name and what follows the staged name
// (a companion's suffix, or nothing).
struct StagedName {
    std::string_view target;
    std::string_view rest;
};
std::optional<StagedName> staged_name(std::string_view file_name);

} // namespace quorbel::atomic_file
