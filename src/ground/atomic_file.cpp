/*
 * Replaces or creates a file through a temporary neighbour, so the target name shows either its
 * former state or the complete new content. `stage` creates the neighbour, has a Writer fill it
 * and flushes it; `put_in_place` then renames it over the target, while `write_new` hard-links it
 * so that an existing file wins. Failures travel back as text, and the staged path handed from
 * step to step is all that connects the functions.
 */
#include "ground/atomic_file.hpp"

#include "ground/errors.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace quorbel::atomic_file {

namespace {

// Reads errno, so the failing call's code must still be in it; `write_new` restores it for this
// reason.
std::unexpected<std::string> os_failure(std::string_view what, std::filesystem::path const& path)
{
    return std::unexpected(fmt::format("{} {}: {}", what, path.string(), std::strerror(errno)));
}

Outcome sync_to_disk(std::filesystem::path const& path, int flags)
{
    int const fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return os_failure("cannot open", path);
    bool const synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!synced)
        return os_failure("cannot write", path);
    return {};
}

std::filesystem::path directory_of(std::filesystem::path const& file)
{
    auto directory = file.parent_path();
    // A bare name such as "notes.txt" has an empty parent path, which could not be opened for the
    // flush.
    return directory.empty() ? std::filesystem::path(".") : directory;
}

void remove_quietly(std::filesystem::path const& file)
{
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

// Holds its paths by reference: pass it only to a call that uses it at once.
Writer copying(std::filesystem::path const& source, std::filesystem::path const& target)
{
    return [&source, &target](std::filesystem::path const& staged) -> Outcome {
        std::error_code ec;
        // `stage` has already created the staged file, so without overwrite_existing the copy
        // would fail.
        std::filesystem::copy_file(source, staged, std::filesystem::copy_options::overwrite_existing, ec);
        if (ec)
            return std::unexpected(
                fmt::format("cannot copy {} to {}: {}", source.string(), target.string(), ec.message()));
        return {};
    };
}

constexpr std::string_view kStagedMark = ".part-";
// What mkstemp puts in place of the pattern's six X.
constexpr std::size_t kUniqueLetters = 6;

std::string staging_pattern(std::filesystem::path const& directory, std::filesystem::path const& target)
{
    // For data/app.db this gives data/.app.db.part-XXXXXX. Staying in the target's directory keeps
    // both names on one file system, which rename and link need.
    return (directory
            / fmt::format(".{}{}{}", target.filename().string(), kStagedMark, std::string(kUniqueLetters, 'X')))
        .string();
}

} // namespace

// In ".app.db.part-a1B2c3-wal" the mark is at 7: the target is the 6 characters from 1, "app.db",
// and the rest is "-wal".
std::optional<StagedName> staged_name(std::string_view file_name)
{
    if (!file_name.starts_with('.'))
        return std::nullopt;
    auto const mark = file_name.rfind(kStagedMark);
    // A mark at 0 or 1 would leave an empty target name.
    if (mark == std::string_view::npos || mark < 2)
        return std::nullopt;
    auto const unique = file_name.substr(mark + kStagedMark.size());
    if (unique.size() < kUniqueLetters
        || !std::ranges::all_of(unique.substr(0, kUniqueLetters), [](unsigned char c) { return std::isalnum(c) != 0; }))
        return std::nullopt;
    return StagedName { .target = file_name.substr(1, mark - 1), .rest = unique.substr(kUniqueLetters) };
}

std::expected<std::filesystem::path, std::string> stage(std::filesystem::path const& target, Writer const& writer)
{
    auto const directory = directory_of(target);
    auto pattern = staging_pattern(directory, target);
    // mkstemp writes the name it chose back into `pattern`; the descriptor is closed at once
    // because the writer gets a path.
    int const fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return os_failure("cannot create a file in", directory);
    ::close(fd);
    std::filesystem::path const staged(pattern);
    auto written = writer(staged);
    // The content is flushed before any rename, or a crash could leave the target name on data
    // that never reached the disk.
    if (written)
        written = sync_to_disk(staged, O_RDONLY);
    if (!written) {
        remove_quietly(staged);
        return std::unexpected(written.error());
    }
    return staged;
}

std::expected<std::filesystem::path, std::string> stage_copy(std::filesystem::path const& source,
                                                             std::filesystem::path const& target)
{
    return stage(target, copying(source, target));
}

Outcome put_in_place(std::filesystem::path const& staged, std::filesystem::path const& target)
{
    std::error_code ec;
    std::filesystem::rename(staged, target, ec);
    if (ec)
        return std::unexpected(fmt::format("cannot write {}: {}", target.string(), ec.message()));
    // The file is already whole in its place; if the directory cannot be
    // flushed, the rename reaches the disk with the system's next flush.
    (void)sync_to_disk(directory_of(target), O_RDONLY | O_DIRECTORY);
    return {};
}

Outcome write(std::filesystem::path const& target, Writer const& writer)
{
    auto const staged = TRY(stage(target, writer));
    auto placed = put_in_place(staged, target);
    if (!placed)
        remove_quietly(staged);
    return placed;
}

std::expected<bool, std::string> write_new(std::filesystem::path const& target, Writer const& writer)
{
    auto const staged = TRY(stage(target, writer));
    // A hard link claims the name only while it is free, in one step.
    bool const claimed = ::link(staged.c_str(), target.c_str()) == 0;
    // Removing the staged name may change errno, so the code from link is saved first.
    int const link_error = errno;
    // After a successful link the target is a second name of the same file, so dropping the staged
    // one loses nothing.
    remove_quietly(staged);
    if (!claimed) {
        if (link_error == EEXIST)
            return false;
        errno = link_error;
        return os_failure("cannot write", target);
    }
    (void)sync_to_disk(directory_of(target), O_RDONLY | O_DIRECTORY);
    return true;
}

Writer bytes_writer(std::string_view bytes)
{
    return [bytes](std::filesystem::path const& staged) -> Outcome {
        std::ofstream out(staged, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the stream's buffer, so a write that fails only then is still caught by
        // the check below.
        out.close();
        if (!out)
            return std::unexpected(fmt::format("cannot write {}", staged.string()));
        return {};
    };
}

Outcome copy(std::filesystem::path const& source, std::filesystem::path const& target)
{
    return write(target, copying(source, target));
}

} // namespace quorbel::atomic_file
