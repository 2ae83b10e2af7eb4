#include "services/database_backup_service.hpp"

#include "ground/atomic_file.hpp"
#include "db/database_file.hpp"
#include "ground/errors.hpp"
#include "repositories/database_repository.hpp"

#include <fmt/format.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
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

// A truncated copy passes the header but not SQLite's check, and another
// program's SQLite file would pass both, replace the user's database and then
// be refused at the next start: the start-up's own checks decide.
Outcome check_intact_and_ours(std::filesystem::path const& file)
{
    auto const connection = db::Connection::open(file);
    if (!connection)
        return std::unexpected(fmt::format("{}: {}", kNotADatabaseText, connection.error().description));
    if (auto const intact = db::database_file::check_intact(**connection, file); !intact)
        return std::unexpected(fmt::format("{}: {}", kNotADatabaseText, intact.error()));
    return db::database_file::check_ours(**connection, file);
}

} // namespace

std::string backup_file_name(std::chrono::system_clock::time_point now)
{
    std::time_t const seconds = std::chrono::system_clock::to_time_t(now);
    std::tm utc {};
    gmtime_r(&seconds, &utc);
    return fmt::format("quorbel_backup_{:04}-{:02}-{:02}T{:02}-{:02}-{:02}.db", utc.tm_year + 1900, utc.tm_mon + 1,
                       utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
}

std::expected<std::filesystem::path, std::string> backup_database(db::Pool& pool, std::filesystem::path const& folder,
                                                                  std::chrono::system_clock::time_point now)
{
    // A relative folder would put the backup wherever the program happens to run.
    if (!folder.is_absolute())
        return std::unexpected(fmt::format("not an absolute folder: \"{}\"", folder.string()));
    auto const target = folder / backup_file_name(now);
    TRY(atomic_file::write(target, [&](std::filesystem::path const& file) -> Outcome {
        auto const written = [&]() -> Result<void> {
            auto const connection = TRY(pool.acquire());
            return database_repository::write_snapshot(*connection, file);
        }();
        if (!written)
            return std::unexpected(error_message(written.error()));
        return {};
    }));
    return target;
}

std::expected<void, std::string> check_database_file(std::filesystem::path const& file)
{
    TRY(check_header(file));
    return check_intact_and_ours(file);
}

std::expected<void, std::string> replace_database(std::filesystem::path const& backup,
                                                  std::filesystem::path const& database, ReplaceAttempts attempts)
{
    TRY(check_database_file(backup));
    auto const staged = TRY(atomic_file::stage_copy(backup, database));
    for (int attempt = 1; attempt <= attempts.count; ++attempt) {
        if (atomic_file::put_in_place(staged, database))
            return {};
        if (attempt < attempts.count)
            std::this_thread::sleep_for(attempts.pause);
    }
    std::error_code ignored;
    std::filesystem::remove(staged, ignored);
    return std::unexpected(std::string(kStillInUseText));
}

} // namespace quorbel::database_backup_service
