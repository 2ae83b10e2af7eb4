/*
 * Unpacks a gzipped tar package into a directory and swaps directory trees, with a check that a
 * replacement covers what is installed. While unpacking, each entry passes the tests on kind,
 * mode, link and size under its own name, and only then is it moved below the destination and
 * written. One byte counter runs through the whole package. The first failure stops the work and
 * leaves the entries already written in place, so the destination has to be a directory the caller
 * can discard.
 */
#include "updater/package_installer.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace quorbel::updater {

namespace {

using Outcome = std::expected<void, std::string>;

struct ReaderFree {
    void operator()(archive* reader) const { archive_read_free(reader); }
};
struct WriterFree {
    void operator()(archive* writer) const { archive_write_free(writer); }
};

// The flag against absolute paths is left out on purpose: rebase turns every name into an absolute
// one below the destination, and that flag would refuse them all.
constexpr int kExtractFlags = ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_SYMLINKS
    | ARCHIVE_EXTRACT_SECURE_NODOTDOT;

std::unexpected<std::string> archive_failure(archive* handle)
{
    // libarchive may have no message for a failure, and formatting a null string must be avoided.
    char const* message = archive_error_string(handle);
    return std::unexpected(fmt::format("the package cannot be unpacked: {}", message ? message : "unknown error"));
}

// The entry's name inside `destination`, or an error for a name that leaves it.
std::expected<std::string, std::string> inside(std::filesystem::path const& destination, char const* name)
{
    // Any ".." refuses the name, even in "a/../b", which would stay inside. This is simpler to
    // rely on than working out where each name ends.
    std::filesystem::path const relative(name);
    bool escapes = relative.is_absolute();
    for (auto const& part : relative)
        escapes = escapes || part == "..";
    if (escapes)
        return std::unexpected(fmt::format("the package holds an entry outside its tree: {}", name));
    return (destination / relative).lexically_normal().string();
}

Outcome rebase(archive_entry* entry, std::filesystem::path const& destination)
{
    auto const path = inside(destination, archive_entry_pathname(entry));
    if (!path)
        return std::unexpected(path.error());
    archive_entry_copy_pathname(entry, path->c_str());
    // A hard link names another entry of the package, so its target needs the same move below the
    // destination; left alone, it would be looked up from the working directory.
    if (char const* link = archive_entry_hardlink(entry)) {
        auto const target = inside(destination, link);
        if (!target)
            return std::unexpected(target.error());
        archive_entry_copy_hardlink(entry, target->c_str());
    }
    return {};
}

// Only what a program tree holds, with modes that neither raise rights nor
// let another user change the program.
Outcome check_kind_and_mode(archive_entry* entry)
{
    char const* name = archive_entry_pathname(entry);
    auto const type = archive_entry_filetype(entry);
    if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)
        return std::unexpected(fmt::format("the package holds a special file: {}", name));
    auto const mode = archive_entry_perm(entry);
    if ((mode & (S_ISUID | S_ISGID)) != 0)
        return std::unexpected(fmt::format("the package holds a setuid or setgid entry: {}", name));
    // Symbolic links are exempt because they commonly carry mode 0777, which grants nothing:
    // access follows the mode of the file they lead to.
    if (type != AE_IFLNK && (mode & S_IWOTH) != 0)
        return std::unexpected(fmt::format("the package holds an entry anyone may write: {}", name));
    return {};
}

// A link may lead only to another place of the tree: the installed program
// must not reach, through its own files, whatever the link names elsewhere.
Outcome check_link_stays_inside(archive_entry* entry)
{
    if (archive_entry_filetype(entry) != AE_IFLNK)
        return {};
    char const* name = archive_entry_pathname(entry);
    char const* target = archive_entry_symlink(entry);
    std::filesystem::path const link_target(target ? target : "");
    // A link is resolved from the directory holding it, so its target is joined to that. From
    // bin/tool, "../lib/x" gives lib/x and passes; "../../x" gives ../x, whose leading ".." shows
    // that it leaves the tree.
    auto const reached = (std::filesystem::path(name).parent_path() / link_target).lexically_normal();
    if (link_target.is_absolute() || reached.empty() || *reached.begin() == "..")
        return std::unexpected(
            fmt::format("the package holds a link out of its tree: {} -> {}", name, link_target.string()));
    return {};
}

// Keeps count at or below largest, which add ensures by counting only what check_room has allowed.
struct UnpackedBytes {
    std::uint64_t count { 0 };
    std::uint64_t largest;

    Outcome check_room(std::uint64_t more) const
    {
        // Subtracting cannot wrap while count stays within largest, whereas count + more could
        // overflow. With largest 100 and count 70, 30 more fit and 31 do not.
        if (more > largest - count)
            return std::unexpected(fmt::format("the package unpacks to more than {} bytes", largest));
        return {};
    }

    Outcome add(std::uint64_t more)
    {
        auto room = check_room(more);
        if (room)
            count += more;
        return room;
    }
};

std::uint64_t announced_size(archive_entry* entry)
{
    // A negative size would become a huge number in the cast, so it is raised to 0 first.
    return static_cast<std::uint64_t>(std::max<la_int64_t>(archive_entry_size(entry), 0));
}

// Counts the bytes actually unpacked, since the size announced in the header was only tested,
// never added to the total.
Outcome copy_entry_data(archive* reader, archive* writer, UnpackedBytes& unpacked)
{
    void const* block = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    while (true) {
        int const read = archive_read_data_block(reader, &block, &size, &offset);
        if (read == ARCHIVE_EOF)
            return {};
        // libarchive's codes fall as they get worse, with warnings just below OK. Only results
        // below ARCHIVE_WARN stop the copy; a warning lets it go on.
        if (read < ARCHIVE_WARN)
            return archive_failure(reader);
        // Counted before it is written, so the block that would pass the limit never reaches the
        // disk.
        if (auto counted = unpacked.add(size); !counted)
            return counted;
        if (archive_write_data_block(writer, block, size, offset) < ARCHIVE_WARN)
            return archive_failure(writer);
    }
}

bool present(std::filesystem::path const& path)
{
    std::error_code ec;
    // Looks at the link itself rather than its target, so a link leading nowhere still counts as
    // present.
    return std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found;
}

// Asks whether everything installed also exists in the replacement, not the reverse: new entries
// in the package are fine. It compares names only, not contents or kinds.
Outcome check_level(std::filesystem::path const& installed, std::filesystem::path const& replacement,
                    std::filesystem::path const& relative, int depth)
{
    std::error_code ec;
    for (auto const& entry : std::filesystem::directory_iterator(installed / relative, ec)) {
        auto const name = relative / entry.path().filename();
        if (!present(replacement / name)) {
            return std::unexpected(fmt::format("{} holds {}, which the package does not: the updater replaces only "
                                               "a tree of the program's own",
                                               installed.string(), name.string()));
        }
        // Links to directories are not followed, which keeps the walk inside the installed tree.
        if (depth > 1 && entry.is_directory(ec) && !entry.is_symlink(ec)) {
            if (auto checked = check_level(installed, replacement, name, depth - 1); !checked)
                return checked;
        }
    }
    // A directory that cannot be opened yields an iterator already at its end, so the loop is
    // skipped and the error shows up here instead of passing for an empty directory.
    if (ec)
        return std::unexpected(fmt::format("cannot list {}: {}", (installed / relative).string(), ec.message()));
    return {};
}

} // namespace

std::expected<void, std::string> unpack_package(std::filesystem::path const& archive_path,
                                                std::filesystem::path const& destination,
                                                std::uint64_t largest_unpacked_bytes)
{
    // Without symbolic links above it, the secure-symlink check refuses only
    // links that come from the package itself.
    std::error_code ec;
    // Fails when the destination does not exist, so the caller has to create it first.
    auto const root = std::filesystem::canonical(destination, ec);
    if (ec)
        return std::unexpected(fmt::format("cannot unpack into {}: {}", destination.string(), ec.message()));
    std::unique_ptr<archive, ReaderFree> const reader(archive_read_new());
    std::unique_ptr<archive, WriterFree> const writer(archive_write_disk_new());
    // Only gzip and tar are enabled, so a package in another format is refused on opening or at
    // its first header.
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_format_tar(reader.get());
    archive_write_disk_set_options(writer.get(), kExtractFlags);
    if (archive_read_open_filename(reader.get(), archive_path.c_str(), 64 * 1024) != ARCHIVE_OK)
        return archive_failure(reader.get());
    archive_entry* entry = nullptr;
    int next = ARCHIVE_OK;
    UnpackedBytes unpacked { .largest = largest_unpacked_bytes };
    while ((next = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
        // This and the link check read the names as the package gives them and must precede
        // rebase. Once a name starts with the root, a link climbing out of the tree would no
        // longer normalise to a leading ".." and would pass.
        if (auto allowed = check_kind_and_mode(entry); !allowed)
            return allowed;
        if (auto inward = check_link_stays_inside(entry); !inward)
            return inward;
        // What the entry announces is refused before anything is written.
        if (auto room = unpacked.check_room(announced_size(entry)); !room)
            return room;
        if (auto rebased = rebase(entry, root); !rebased)
            return rebased;
        if (archive_write_header(writer.get(), entry) < ARCHIVE_WARN)
            return archive_failure(writer.get());
        if (auto copied = copy_entry_data(reader.get(), writer.get(), unpacked); !copied)
            return copied;
        if (archive_write_finish_entry(writer.get()) < ARCHIVE_WARN)
            return archive_failure(writer.get());
    }
    // The loop ends on any result other than OK. Only the end of the archive means success; a
    // damaged or cut-off package ends up here as a failure.
    if (next != ARCHIVE_EOF)
        return archive_failure(reader.get());
    // Closing applies what libarchive puts off to the end, such as directory times and modes. It
    // is done explicitly because the deleter would drop the result.
    if (archive_write_close(writer.get()) != ARCHIVE_OK)
        return archive_failure(writer.get());
    return {};
}

std::expected<void, std::string> check_replaces_own_tree(std::filesystem::path const& installed,
                                                         std::filesystem::path const& replacement)
{
    // Two levels are compared: with the tree at app, app/bin and app/bin/tool are checked, but
    // app/share/a/b is not.
    return check_level(installed, replacement, {}, 2);
}

std::expected<void, std::string> exchange_paths(std::filesystem::path const& first, std::filesystem::path const& second)
{
    // The kernel swaps both names in one step, so at no moment is either path missing. Both must
    // exist and lie on the same file system.
    if (renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) != 0) {
        return std::unexpected(
            fmt::format("cannot swap {} and {}: {}", first.string(), second.string(), std::strerror(errno)));
    }
    return {};
}

} // namespace quorbel::updater
