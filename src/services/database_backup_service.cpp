#include "services/database_backup_service.hpp"

#include "ground/atomic_file.hpp"
#include "db/database_file.hpp"
#include "ground/errors.hpp"
#include "ground/private_files.hpp"
#include "repositories/database_repository.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <thread>

namespace quorbel::database_backup_service {

namespace {

using Outcome = std::expected<void, std::string>;

constexpr std::string_view kSqliteHeader = "SQLite format 3";

std::unexpected<std::string> os_failure(std::string_view what, std::filesystem::path const& path)
{
    return std::unexpected(fmt::format("{} {}: {}", what, path.string(), std::strerror(errno)));
}

struct ClosedOnExit {
    int descriptor;
    ~ClosedOnExit() { ::close(descriptor); }
};

// Only a regular file is read, and its opening never waits: a FIFO or a
// device at the picked path would otherwise hold the call, and with it one of
// the command threads, for as long as nobody writes to it.
Outcome check_header(std::filesystem::path const& file)
{
    int const descriptor = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return os_failure("cannot read", file);
    ClosedOnExit const closing { descriptor };
    struct stat facts { };
    if (::fstat(descriptor, &facts) != 0)
        return os_failure("cannot read", file);
    if (!S_ISREG(facts.st_mode))
        return std::unexpected(fmt::format("{}: {} is not a regular file", kNotADatabaseText, file.string()));
    std::array<char, 16> first {};
    auto const read = ::read(descriptor, first.data(), first.size());
    if (read < 0)
        return os_failure("cannot read", file);
    if (std::string_view(first.data(), static_cast<std::size_t>(read)).substr(0, kSqliteHeader.size()) != kSqliteHeader)
        return std::unexpected(std::string(kNotADatabaseText));
    return {};
}

// A truncated copy passes the header but not SQLite's check, and another
// program's file, or a backup given a trigger or a table of someone else's,
// would pass both and replace the user's records. The file is opened as it
// lies: a journal beside it is never rolled back into it.
Outcome check_intact_and_ours(std::filesystem::path const& file, std::filesystem::path const& template_path)
{
    auto const connection = db::Connection::open_as_it_lies(file);
    if (!connection)
        return std::unexpected(fmt::format("{}: {}", kNotADatabaseText, connection.error().description));
    if (auto const intact = db::database_file::check_intact(**connection, file); !intact)
        return std::unexpected(fmt::format("{}: {}", kNotADatabaseText, intact.error()));
    return db::database_file::check_same_schema(**connection, file, template_path);
}

} // namespace

bool is_backup_file_name(std::string_view name)
{
    constexpr std::string_view kPrefix = "quorbel_backup_";
    constexpr std::string_view kSuffix = ".db";
    constexpr std::size_t kStampLength = std::string_view("YYYY-MM-DDTHH-MM-SS").size();
    return name.size() == kPrefix.size() + kStampLength + kSuffix.size() && name.starts_with(kPrefix)
        && name.ends_with(kSuffix);
}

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

std::expected<void, std::string> check_database_file(std::filesystem::path const& file,
                                                     std::filesystem::path const& template_path)
{
    TRY(check_header(file));
    return check_intact_and_ours(file, template_path);
}

std::expected<void, std::string> replace_database(std::filesystem::path const& backup,
                                                  std::filesystem::path const& database,
                                                  std::filesystem::path const& template_path, ReplaceAttempts attempts)
{
    TRY(check_header(backup));
    auto const staged = TRY(atomic_file::stage_copy(backup, database));
    // The copy is what takes the database's place: checked, it cannot change
    // between the check and the move, whoever can write the picked file.
    if (auto const checked = check_intact_and_ours(staged, template_path); !checked) {
        std::error_code ignored;
        std::filesystem::remove(staged, ignored);
        return checked;
    }
    // The copy took the picked file's permissions, often readable by all.
    private_files::keep_private(staged);
    // A log left beside the old file would be read into the new one.
    if (auto moved = db::database_file::move_aside_companions(database); !moved) {
        std::error_code ignored;
        std::filesystem::remove(staged, ignored);
        return std::unexpected(std::move(moved).error());
    }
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
