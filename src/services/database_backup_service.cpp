#include "services/database_backup_service.hpp"

#include "errors.hpp"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

namespace quorbel::database_backup_service {

namespace {

using Outcome = std::expected<void, std::string>;

constexpr std::string_view kSqliteHeader = "SQLite format 3";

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
    return directory.empty() ? std::filesystem::path(".") : directory;
}

// A whole copy of `source` on disk in a new hidden file beside `target`.
std::expected<std::filesystem::path, std::string> stage_copy(std::filesystem::path const& source,
                                                             std::filesystem::path const& target)
{
    auto const directory = directory_of(target);
    auto pattern = (directory / fmt::format(".{}.part-XXXXXX", target.filename().string())).string();
    int const fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return os_failure("cannot create a file in", directory);
    ::close(fd);
    std::filesystem::path const staged(pattern);
    std::error_code copy_error;
    std::filesystem::copy_file(source, staged, std::filesystem::copy_options::overwrite_existing, copy_error);
    auto const written = copy_error ? std::unexpected(fmt::format("cannot copy {} to {}: {}", source.string(),
                                                                  target.string(), copy_error.message()))
                                    : sync_to_disk(staged, O_RDONLY);
    if (!written) {
        std::error_code ignored;
        std::filesystem::remove(staged, ignored);
        return std::unexpected(written.error());
    }
    return staged;
}

Outcome check_header(std::filesystem::path const& file)
{
    std::ifstream input(file, std::ios::binary);
    if (!input)
        return os_failure("cannot read", file);
    std::array<char, 16> first {};
    input.read(first.data(), first.size());
    if (input.bad())
        return os_failure("cannot read", file);
    if (std::string_view(first.data(), static_cast<std::size_t>(input.gcount())).substr(0, kSqliteHeader.size()) != kSqliteHeader)
        return std::unexpected(std::string(kNotADatabaseText));
    return {};
}

Outcome check_whole(std::filesystem::path const& file)
{
    try {
        SQLite::Database const database(file.string(), SQLite::OPEN_READONLY);
        SQLite::Statement check(database, "PRAGMA quick_check");
        if (check.executeStep() && check.getColumn(0).getString() == "ok")
            return {};
        return std::unexpected(fmt::format("{}: {}", kNotADatabaseText, check.getColumn(0).getString()));
    } catch (std::exception const& error) {
        return std::unexpected(fmt::format("{}: {}", kNotADatabaseText, error.what()));
    }
}

} // namespace

std::expected<void, std::string> copy_file(std::filesystem::path const& source, std::filesystem::path const& target)
{
    auto const staged = TRY(stage_copy(source, target));
    std::error_code ec;
    std::filesystem::rename(staged, target, ec);
    if (ec) {
        std::filesystem::remove(staged, ec);
        return std::unexpected(fmt::format("cannot write {}: {}", target.string(), ec.message()));
    }
    (void)sync_to_disk(directory_of(target), O_RDONLY | O_DIRECTORY);
    return {};
}

std::expected<void, std::string> check_database_file(std::filesystem::path const& file)
{
    TRY(check_header(file));
    return check_whole(file);
}

std::expected<void, std::string> replace_database(std::filesystem::path const& backup,
                                                  std::filesystem::path const& database, ReplaceAttempts attempts)
{
    TRY(check_database_file(backup));
    auto const staged = TRY(stage_copy(backup, database));
    std::error_code ec;
    for (int attempt = 1; attempt <= attempts.count; ++attempt) {
        std::filesystem::rename(staged, database, ec);
        if (!ec) {
            (void)sync_to_disk(directory_of(database), O_RDONLY | O_DIRECTORY);
            return {};
        }
        if (attempt < attempts.count)
            std::this_thread::sleep_for(attempts.pause);
    }
    std::filesystem::remove(staged, ec);
    return std::unexpected(std::string(kStillInUseText));
}

} // namespace quorbel::database_backup_service
