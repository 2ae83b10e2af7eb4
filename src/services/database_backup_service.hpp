#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

// The file work behind the database backup and restore, for the shell's file
// operations: copies that never leave a partial file and a restore that keeps
// the current database until its replacement is whole.
namespace quorbel::database_backup_service {

inline constexpr std::string_view kNotADatabaseText = "Il file selezionato non è un database valido";
inline constexpr std::string_view kStillInUseText = "Impossibile eliminare il database attuale: il file è ancora in uso.";

// Copies through a temporary file beside the target that is flushed to disk
// and then renamed over the target: a failed copy leaves no partial file and
// keeps a former target as it was.
std::expected<void, std::string> copy_file(std::filesystem::path const& source, std::filesystem::path const& target);

// A restore file must begin with the SQLite header and SQLite must find it
// whole (a truncated copy passes the header but not this).
std::expected<void, std::string> check_database_file(std::filesystem::path const& file);

struct ReplaceAttempts {
    int count { 3 };
    std::chrono::milliseconds pause { 500 };
};

// Puts a checked copy of `backup` in place of `database`, whose pool must be
// closed. The copy is staged beside the database first and then moved over
// it in one step, tried `count` times with `pause` between, so at every moment
// a whole database file sits at `database`.
std::expected<void, std::string> replace_database(std::filesystem::path const& backup,
                                                  std::filesystem::path const& database, ReplaceAttempts attempts = {});

} // namespace quorbel::database_backup_service
