#pragma once

#include "db/pool.hpp"

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

// The file work behind the database backup and restore: backups that never
// leave a partial file and a restore that keeps the current database until
// its replacement is whole.
namespace quorbel::database_backup_service {

inline constexpr std::string_view kNotADatabaseText = "Il file selezionato non è un database valido";
inline constexpr std::string_view kStillInUseText
    = "Impossibile eliminare il database attuale: il file è ancora in uso.";

struct ReplaceAttempts {
    int count { 3 };
    std::chrono::milliseconds pause { 500 };
};

// A copy of a restore file staged beside the database, taken as SQLite
// would read the file where it lies: its hot journal rolled back or its
// write-ahead log applied. It is whole by SQLite's full check, has the
// template's schema, is in write-ahead-log mode and has nothing beside it.
// Removed, with whatever SQLite left beside it, unless put in place.
class StagedRestore {
public:
    explicit StagedRestore(std::filesystem::path path);
    StagedRestore(StagedRestore&& other) noexcept;
    StagedRestore& operator=(StagedRestore&&) = delete;
    StagedRestore(StagedRestore const&) = delete;
    StagedRestore& operator=(StagedRestore const&) = delete;
    ~StagedRestore();

    std::filesystem::path const& path() const { return m_path; }

private:
    friend std::expected<void, std::string> put_in_place(StagedRestore staged, std::filesystem::path const& database,
                                                         ReplaceAttempts attempts);
    std::filesystem::path m_path;
};

// Stages `backup`, with the journal or write-ahead log beside it, as a
// private copy beside `database`, and accepts the copy only when SQLite finds
// it whole and its schema is the template's at `template_path` (see
// `database_file::check_same_schema`). The picked file and its companions are
// only read. The check reads the whole file: seconds on a database of some
// years.
std::expected<StagedRestore, std::string> stage_restore(std::filesystem::path const& backup,
                                                        std::filesystem::path const& database,
                                                        std::filesystem::path const& template_path);

// Whether `file` would be taken by a restore beside `database`: staged and
// checked as `stage_restore` does, and the copy removed.
std::expected<void, std::string> check_database_file(std::filesystem::path const& file,
                                                     std::filesystem::path const& database,
                                                     std::filesystem::path const& template_path);

// "quorbel_backup_" + the UTC date and time of `now` to the second, with "-"
// between hours, minutes and seconds + ".db".
std::string backup_file_name(std::chrono::system_clock::time_point now);

// Whether `name` is one that `backup_file_name` gives.
bool is_backup_file_name(std::string_view name);

// Writes a consistent snapshot of the open database into `folder` under the
// backup name of `now`, through a temporary file beside it (a failed backup
// leaves no partial file), while the pool keeps serving; answers its path.
std::expected<std::filesystem::path, std::string> backup_database(db::Pool& pool, std::filesystem::path const& folder,
                                                                  std::chrono::system_clock::time_point now);

// Puts a staged restore in place of `database`, whose pool must be closed,
// in one step, tried `count` times with `pause` between, so at every moment
// a whole database file sits at `database`. The journal or log of the file it
// replaces is moved aside first: it would be read into the new one.
std::expected<void, std::string> put_in_place(StagedRestore staged, std::filesystem::path const& database,
                                              ReplaceAttempts attempts = {});

} // namespace quorbel::database_backup_service
