#include "db/database_file.hpp"

#include <fmt/format.h>
#include <sqlite3.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace quorbel::db::database_file {

namespace {

// The first bytes of every SQLite file, the closing NUL included; the whole
// header is 100 bytes long.
constexpr std::string_view kSqliteMagic { "SQLite format 3\0", 16 };
constexpr std::size_t kHeaderBytes = 100;

constexpr std::string_view kLeftAlone = " Il file non è stato modificato.";

std::string quoted(std::filesystem::path const& path) { return debug_quoted(path.string()); }

std::unexpected<std::string> refused(std::string text) { return std::unexpected(std::move(text)); }

std::string damaged_text(std::filesystem::path const& database_path, std::string_view detail)
{
    return fmt::format("Il database {} è danneggiato ({}).{}", quoted(database_path), detail, kLeftAlone);
}

// SQLite may write a journal beside the file at any moment: the folder must
// take new files as much as the file must take changes.
std::expected<void, std::string> check_folder_writable(std::filesystem::path const& folder)
{
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec) || access(folder.c_str(), W_OK | X_OK) == 0)
        return {};
    return refused(fmt::format("La cartella dei dati {} non è scrivibile ({}): i dati non si potrebbero salvare.",
                               quoted(folder), std::strerror(errno)));
}

std::expected<void, std::string> check_file_writable(std::filesystem::path const& database_path)
{
    if (access(database_path.c_str(), R_OK) != 0)
        return refused(fmt::format("Il database {} non si può leggere ({}).", quoted(database_path), std::strerror(errno)));
    if (access(database_path.c_str(), W_OK) != 0)
        return refused(fmt::format("Il database {} è di sola lettura ({}): i dati non si potrebbero salvare.",
                                   quoted(database_path), std::strerror(errno)));
    return {};
}

std::expected<void, std::string> check_sqlite_header(std::filesystem::path const& database_path)
{
    std::ifstream file(database_path, std::ios::binary);
    std::array<char, kHeaderBytes> header {};
    file.read(header.data(), header.size());
    if (file.gcount() == static_cast<std::streamsize>(kHeaderBytes) && std::string_view(header.data(), kSqliteMagic.size()) == kSqliteMagic)
        return {};
    return refused(fmt::format("Il file {} non è un database SQLite: è danneggiato o appartiene a un altro programma.{}",
                               quoted(database_path), kLeftAlone));
}

Result<std::int64_t> read_integer(Connection& connection, std::string const& sql)
{
    auto const value = TRY(connection.query_optional<std::int64_t>(sql, [](Row const& row) { return row.integer("value"); }));
    return value.value_or(0);
}

} // namespace

std::expected<Found, std::string> inspect(std::filesystem::path const& database_path)
{
    if (auto writable = check_folder_writable(database_path.parent_path()); !writable)
        return std::unexpected(std::move(writable).error());
    std::error_code ec;
    auto const status = std::filesystem::status(database_path, ec);
    if (status.type() == std::filesystem::file_type::not_found)
        return Found::Missing;
    if (ec)
        return refused(fmt::format("Impossibile leggere il percorso del database {}: {}", quoted(database_path), ec.message()));
    if (status.type() != std::filesystem::file_type::regular)
        return refused(fmt::format("Il percorso del database {} non è un file.{}", quoted(database_path), kLeftAlone));
    if (auto writable = check_file_writable(database_path); !writable)
        return std::unexpected(std::move(writable).error());
    if (std::filesystem::file_size(database_path, ec) == 0 && !ec)
        return Found::Empty;
    if (auto header = check_sqlite_header(database_path); !header)
        return std::unexpected(std::move(header).error());
    return Found::File;
}

std::string open_failure_text(std::filesystem::path const& database_path, DatabaseFailure const& failure)
{
    auto const primary = failure.code & 0xff;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
        return damaged_text(database_path, failure.description);
    return fmt::format("Impossibile aprire il database {}: {}", quoted(database_path), failure.description);
}

std::expected<void, std::string> check_ours(Connection& connection, std::filesystem::path const& database_path)
{
    auto const id = read_integer(connection, "SELECT application_id AS value FROM pragma_application_id");
    if (!id)
        return refused(damaged_text(database_path, id.error().description()));
    if (*id == kApplicationId)
        return {};
    if (*id == 0) {
        auto const core_tables = read_integer(connection, "SELECT count(*) AS value FROM sqlite_master "
                                                          "WHERE type = 'table' AND name IN ('users', 'configurations')");
        if (!core_tables)
            return refused(damaged_text(database_path, core_tables.error().description()));
        if (*core_tables == 2)
            return {};
    }
    return refused(fmt::format("Il file {} è il database di un altro programma.{}", quoted(database_path), kLeftAlone));
}

} // namespace quorbel::db::database_file
