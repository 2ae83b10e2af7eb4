#include "services/database_backup_service.hpp"

#include "ground/atomic_file.hpp"
#include "db/database_file.hpp"
#include "ground/errors.hpp"
#include "ground/private_files.hpp"
#include "repositories/database_repository.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <thread>
#include <utility>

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

// The files SQLite keeps beside a database while it is open or after a
// crash: a journal or log holds changes the file alone lacks, or must lose.
constexpr std::array<std::string_view, 2> kLogSuffixes { "-journal", "-wal" };
constexpr std::array<std::string_view, 3> kCompanionSuffixes { "-journal", "-wal", "-shm" };

std::filesystem::path with_suffix(std::filesystem::path path, std::string_view suffix)
{
    path += suffix;
    return path;
}

// The picked file's journal or log beside the staged copy, where SQLite
// looks for them, private as the copy is.
Outcome copy_logs(std::filesystem::path const& backup, std::filesystem::path const& staged)
{
    for (auto const suffix : kLogSuffixes) {
        auto const log = with_suffix(backup, suffix);
        std::error_code ec;
        if (!std::filesystem::exists(log, ec))
            continue;
        std::filesystem::copy_file(log, with_suffix(staged, suffix), std::filesystem::copy_options::overwrite_existing,
                                   ec);
        if (ec)
            return std::unexpected(fmt::format("cannot copy {}: {}", log.string(), ec.message()));
        private_files::keep_private(with_suffix(staged, suffix));
    }
    return {};
}

Outcome check_whole(db::Connection& connection, std::filesystem::path const& backup)
{
    auto const problems = database_repository::integrity_problems(connection);
    if (!problems)
        return std::unexpected(fmt::format("{}: {}", kNotADatabaseText, error_message(problems.error())));
    if (!problems->empty())
        return std::unexpected(fmt::format("{}: il database {} è danneggiato ({}).", kNotADatabaseText,
                                           debug_quoted(backup.string()), fmt::join(*problems, "; ")));
    return {};
}

// Opening the copy normally is what rolls its hot journal back or reads its
// log; the switch to the write-ahead log and the close then fold everything
// into the file alone. A truncated copy passes the header but not SQLite's
// full check, and another program's file, or a backup given a trigger or a
// table of someone else's, would pass both and replace the user's records.
Outcome settle_and_check(std::filesystem::path const& staged, std::filesystem::path const& backup,
                         std::filesystem::path const& template_path)
{
    {
        auto const connection = db::Connection::open(staged);
        if (!connection)
            return std::unexpected(fmt::format("{}: {}", kNotADatabaseText, connection.error().description));
        TRY(check_whole(**connection, backup));
        TRY(db::database_file::check_same_schema(**connection, backup, template_path));
        if (auto const switched = db::database_file::use_write_ahead_log(**connection); !switched)
            return std::unexpected(fmt::format("{}: {}", kNotADatabaseText, error_message(switched.error())));
    }
    for (auto const suffix : kCompanionSuffixes) {
        std::error_code ec;
        if (std::filesystem::file_size(with_suffix(staged, suffix), ec) > 0 && !ec)
            return std::unexpected(fmt::format("cannot fold {} into the copy of {}",
                                               with_suffix(staged, suffix).string(), backup.string()));
        std::filesystem::remove(with_suffix(staged, suffix), ec);
    }
    return {};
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
        if (!written) {
            // A snapshot cut short (a full disk) may leave its journal.
            std::error_code ignored;
            std::filesystem::remove(with_suffix(file, "-journal"), ignored);
            return std::unexpected(error_message(written.error()));
        }
        return {};
    }));
    return target;
}

StagedRestore::StagedRestore(std::filesystem::path path)
    : m_path(std::move(path))
{
}

StagedRestore::StagedRestore(StagedRestore&& other) noexcept
    : m_path(std::exchange(other.m_path, {}))
{
}

StagedRestore::~StagedRestore()
{
    if (m_path.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove(m_path, ignored);
    for (auto const suffix : kCompanionSuffixes)
        std::filesystem::remove(with_suffix(m_path, suffix), ignored);
}

std::expected<StagedRestore, std::string> stage_restore(std::filesystem::path const& backup,
                                                        std::filesystem::path const& database,
                                                        std::filesystem::path const& template_path)
{
    TRY(check_header(backup));
    // The copy is what takes the database's place: checked, it cannot change
    // between the check and the move, whoever can write the picked file.
    StagedRestore staged(TRY(atomic_file::stage_copy(backup, database)));
    // The copy took the picked file's permissions, often readable by all.
    private_files::keep_private(staged.path());
    TRY(copy_logs(backup, staged.path()));
    TRY(settle_and_check(staged.path(), backup, template_path));
    return staged;
}

std::expected<void, std::string> check_database_file(std::filesystem::path const& file,
                                                     std::filesystem::path const& database,
                                                     std::filesystem::path const& template_path)
{
    TRY(stage_restore(file, database, template_path));
    return {};
}

std::expected<void, std::string> put_in_place(StagedRestore staged, std::filesystem::path const& database,
                                              ReplaceAttempts attempts)
{
    TRY(db::database_file::move_aside_companions(database));
    for (int attempt = 1; attempt <= attempts.count; ++attempt) {
        if (atomic_file::put_in_place(staged.m_path, database)) {
            staged.m_path.clear();
            return {};
        }
        if (attempt < attempts.count)
            std::this_thread::sleep_for(attempts.pause);
    }
    return std::unexpected(std::string(kStillInUseText));
}

} // namespace quorbel::database_backup_service
