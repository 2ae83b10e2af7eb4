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

// A restore file must begin with the SQLite header, SQLite must find it
// whole (a truncated copy passes the header but not this) and its schema must
// be the template's at `template_path` (see
// `database_file::check_same_schema`). Only reads the file.
std::expected<void, std::string> check_database_file(std::filesystem::path const& file,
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

struct ReplaceAttempts {
    int count { 3 };
    std::chrono::milliseconds pause { 500 };
};

// Puts a checked copy of `backup` in place of `database`, whose pool must be
// closed. The copy is staged beside the database first and then moved over
// it in one step, tried `count` times with `pause` between, so at every moment
// a whole database file sits at `database`.
std::expected<void, std::string> replace_database(std::filesystem::path const& backup,
                                                  std::filesystem::path const& database,
                                                  std::filesystem::path const& template_path,
                                                  ReplaceAttempts attempts = {});

} // namespace quorbel::database_backup_service
