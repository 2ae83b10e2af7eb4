#include "db/database_file.hpp"

#include "db/migrations.hpp"
#include "db/schema_shape.hpp"
#include "db/write_ahead_log.hpp"
#include "ground/atomic_file.hpp"
#include "ground/local_time.hpp"
#include "ground/private_files.hpp"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

namespace quorbel::db::database_file {

namespace {

// The first bytes of every SQLite file, the closing NUL included; the whole
// header is 100 bytes long.
constexpr std::string_view kSqliteMagic { "SQLite format 3\0", 16 };
constexpr std::size_t kHeaderBytes = 100;

constexpr std::array<std::string_view, 3> kCompanionSuffixes { "-journal", "-wal", "-shm" };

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
        return refused(
            fmt::format("Il database {} non si può leggere ({}).", quoted(database_path), std::strerror(errno)));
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
    if (file.gcount() == static_cast<std::streamsize>(kHeaderBytes)
        && std::string_view(header.data(), kSqliteMagic.size()) == kSqliteMagic)
        return {};
    return refused(
        fmt::format("Il file {} non è un database SQLite: è danneggiato o appartiene a un altro programma.{}",
                    quoted(database_path), kLeftAlone));
}

Result<std::int64_t> read_integer(Connection& connection, std::string const& sql)
{
    auto const value = TRY(
        connection.query_optional<std::int64_t>(sql, [](Row const& row) { return row.integer("value"); }));
    return value.value_or(0);
}

using TableColumns = std::map<std::string, std::set<std::string>, std::less<>>;

struct TemplateColumn {
    std::string_view table;
    std::string_view column;
};

constexpr TemplateColumn kTemplateColumns[] = {
#include "db/template_schema.inc"
};

// A search index's own tables (its "shadow" tables) are made by the index
// and belong to it: they are not tables of the schema.
constexpr std::string_view kTablesAndColumns
    = "SELECT t.name AS table_name, c.name AS column_name "
      "FROM sqlite_schema AS t, pragma_table_info(t.name) AS c "
      "WHERE t.type = 'table' AND t.name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
      "AND (SELECT l.type FROM pragma_table_list(t.name) AS l WHERE l.schema = 'main') IS NOT 'shadow'";

Result<TableColumns> read_tables(Connection& connection)
{
    TableColumns tables;
    TRY(connection.for_each_row(std::string(kTablesAndColumns), [&](Row const& row) {
        tables[row.text("table_name")].insert(row.text("column_name"));
    }));
    return tables;
}

// The tables the migrations create, as a file of any earlier version may
// lack them: the migrations run once on a database in memory.
TableColumns const& tables_added_by_migrations()
{
    static TableColumns const added = [] {
        SQLite::Database memory(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        for (auto const migration : migrations::kMigrations)
            memory.exec(std::string(migration));
        TableColumns tables;
        SQLite::Statement rows(memory, std::string(kTablesAndColumns));
        while (rows.executeStep())
            tables[rows.getColumn(0).getString()].insert(rows.getColumn(1).getString());
        return tables;
    }();
    return added;
}

TableColumns const& template_tables()
{
    static TableColumns const tables = [] {
        TableColumns made;
        for (auto const& [table, column] : kTemplateColumns)
            made[std::string(table)].insert(std::string(column));
        return made;
    }();
    return tables;
}

// A template table's columns as a file made from an earlier template may
// hold them: without the columns added since, when the file lacks them.
std::set<std::string> columns_expected_in(std::string_view table, std::set<std::string> template_columns,
                                          std::set<std::string> const& in_file)
{
    for (auto const& added : migrations::kAddedColumns)
        if (added.table == table && !in_file.contains(std::string(added.column)))
            template_columns.erase(std::string(added.column));
    return template_columns;
}

// A kept table the file lacks, or holds in an earlier shape, is made anew
// from the rows it derives from when the file is opened: what it holds
// before does not matter.
bool is_rebuilt_at_opening(std::string_view table, TableColumns const& found)
{
    auto const added = std::ranges::find(migrations::kAddedTables, table, &migrations::AddedTable::name);
    if (added == migrations::kAddedTables.end())
        return false;
    auto const in_file = found.find(table);
    return in_file == found.end() || !in_file->second.contains(std::string(added->newest_column));
}

bool matches_template(TableColumns const& found)
{
    auto const& from_template = template_tables();
    auto const& from_migrations = tables_added_by_migrations();
    for (auto const& [table, columns] : from_template) {
        auto const in_file = found.find(table);
        if (is_rebuilt_at_opening(table, found))
            continue;
        if (in_file == found.end() || in_file->second != columns_expected_in(table, columns, in_file->second))
            return false;
    }
    for (auto const& [table, columns] : found) {
        if (from_template.contains(table))
            continue;
        auto const migrated = from_migrations.find(table);
        if (migrated == from_migrations.end() || migrated->second != columns)
            return false;
    }
    return true;
}

// A name beside `companion` that nothing holds yet, so that an earlier file
// moved aside is never overwritten.
std::filesystem::path free_name(std::filesystem::path const& companion, std::string_view label, std::string_view stamp)
{
    for (int attempt = 1;; ++attempt) {
        auto candidate = companion;
        candidate += attempt == 1 ? fmt::format(".{}-{}", label, stamp)
                                  : fmt::format(".{}-{}-{}", label, stamp, attempt);
        std::error_code ec;
        if (!std::filesystem::exists(std::filesystem::symlink_status(candidate, ec)))
            return candidate;
    }
}

// The time in a form that a file name can hold.
std::string file_stamp()
{
    auto stamp = local_time::timestamp();
    std::ranges::replace(stamp, ' ', '_');
    std::ranges::replace(stamp, ':', '-');
    return stamp;
}

std::filesystem::path with_suffix(std::filesystem::path path, std::string_view suffix)
{
    path += suffix;
    return path;
}

// A log header alone (32 bytes) holds no change.
constexpr std::uintmax_t kWalHeaderBytes = 32;

bool holds_a_log(std::filesystem::path const& database_path)
{
    std::error_code ec;
    auto const wal = std::filesystem::file_size(with_suffix(database_path, "-wal"), ec);
    if (!ec && wal > kWalHeaderBytes)
        return true;
    auto const journal = std::filesystem::file_size(with_suffix(database_path, "-journal"), ec);
    return !ec && journal > 0;
}

// Whether another process holds a lock of SQLite's on `path` in [start,
// start + length): the byte every connection in write-ahead-log mode keeps
// locked in the shared memory, or the bytes of a writer in rollback mode.
bool locked_elsewhere(std::filesystem::path const& path, off_t start, off_t length)
{
    int const fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct flock probe { };
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = start;
    probe.l_len = length;
    bool const held = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

// SQLite's unix locking: the "dead man switch" byte of the shared memory,
// and the pending, reserved and shared bytes of the database file.
constexpr off_t kSharedMemoryAliveByte = 128;
constexpr off_t kPendingByte = 0x40000000;
constexpr off_t kLockBytes = 512;

bool open_elsewhere(std::filesystem::path const& database_path)
{
    return locked_elsewhere(with_suffix(database_path, "-shm"), kSharedMemoryAliveByte, 1)
        || locked_elsewhere(database_path, kPendingByte, kLockBytes);
}

// quick_check's verdict and the application id, as the connection sees the
// file: the id of a whole file, or what is wrong with it.
using Check = std::expected<void, std::string> (*)(Connection&);

std::expected<std::int64_t, std::string> whole_file_id(Connection& connection, Check check = quick_check)
{
    TRY(check(connection));
    auto const id = read_integer(connection, "SELECT application_id AS value FROM pragma_application_id");
    if (!id)
        return std::unexpected(id.error().description());
    return *id;
}

// A folder of the user's alone beside the database, gone with its content
// at the end of the scope.
constexpr std::string_view kScratchPrefix = ".quorbel-check-";

class ScratchFolder {
public:
    explicit ScratchFolder(std::filesystem::path const& beside)
    {
        auto pattern = (beside.parent_path() / fmt::format("{}XXXXXX", kScratchPrefix)).string();
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(ScratchFolder const&) = delete;
    ScratchFolder& operator=(ScratchFolder const&) = delete;
    std::filesystem::path const& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

std::uintmax_t size_or_nothing(std::filesystem::path const& path)
{
    std::error_code ec;
    auto const size = std::filesystem::file_size(path, ec);
    return ec ? 0 : size;
}

// Megabytes rounded up, so that freeing what the text says is enough.
std::uintmax_t megabytes(std::uintmax_t bytes)
{
    constexpr std::uintmax_t kMegabyte = 1024 * 1024;
    return (bytes + kMegabyte - 1) / kMegabyte;
}

// The copy of the file and its log needs their size free beside them: the
// user is told how much to free rather than left to guess.
std::expected<void, std::string> check_room_for_copy(std::filesystem::path const& database_path)
{
    auto needed = size_or_nothing(database_path);
    for (auto const suffix : { "-wal", "-journal" })
        needed += size_or_nothing(with_suffix(database_path, suffix));
    std::error_code ec;
    auto const room = std::filesystem::space(database_path.parent_path(), ec);
    if (ec || room.available >= needed)
        return {};
    return std::unexpected(fmt::format("spazio su disco insufficiente: servono {} MB liberi nella cartella dei dati, "
                                       "disponibili {} MB",
                                       megabytes(needed), room.available / (1024 * 1024)));
}

// The file and its log copied into `scratch`, as SQLite would find them;
// the copy's path, or why no copy could be made.
std::expected<std::filesystem::path, std::string> copy_with_log(std::filesystem::path const& database_path,
                                                                ScratchFolder const& scratch)
{
    if (scratch.path().empty())
        return std::unexpected(fmt::format("mkdtemp: {}", std::strerror(errno)));
    TRY(check_room_for_copy(database_path));
    auto const copy = scratch.path() / database_path.filename();
    std::error_code ec;
    std::filesystem::copy_file(database_path, copy, ec);
    for (auto const suffix : { "-wal", "-journal" }) {
        if (!ec && std::filesystem::exists(with_suffix(database_path, suffix)))
            std::filesystem::copy_file(with_suffix(database_path, suffix), with_suffix(copy, suffix), ec);
    }
    if (ec)
        return std::unexpected(ec.message());
    return copy;
}

std::expected<std::int64_t, std::string> id_of_copy(std::filesystem::path const& copy)
{
    auto const connection = Connection::open(copy);
    if (!connection)
        return std::unexpected(connection.error().description);
    return whole_file_id(**connection, integrity_check);
}

std::string last_audit_time(std::filesystem::path const& file)
{
    auto const connection = Connection::open_as_it_lies(file);
    if (!connection)
        return {};
    auto const newest = (*connection)
                            ->query_optional<std::optional<std::string>>(
                                "SELECT max(created_at) AS newest FROM audit_logs",
                                [](Row const& row) { return row.optional_text("newest"); });
    return newest && *newest && **newest ? ***newest : std::string();
}

// A copy of the log beside it, for what SQLite will not replay of it.
std::expected<std::filesystem::path, std::string> keep_copy_of_log(std::filesystem::path const& database_path)
{
    auto const log = write_ahead_log::log_of(database_path);
    auto const copy = free_name(log, "unread", file_stamp());
    std::error_code ec;
    std::filesystem::copy_file(log, copy, ec);
    if (ec)
        return refused(fmt::format("Impossibile conservare una copia del registro {}: {}", quoted(log), ec.message()));
    private_files::keep_private(copy);
    return copy;
}

std::expected<std::optional<UnreadLog>, std::string> what_stays_unread(std::filesystem::path const& database_path,
                                                                       std::optional<write_ahead_log::Scan> const& log,
                                                                       std::filesystem::path const& replayed_copy)
{
    if (!log || log->unread_frames == 0)
        return std::nullopt;
    auto kept = keep_copy_of_log(database_path);
    if (!kept)
        return std::unexpected(std::move(kept).error());
    return UnreadLog { .kept_copy = std::move(*kept),
                       .replayed_commits = log->replayed_commits,
                       .unread_commits = log->unread_commits,
                       .unread_frames = log->unread_frames,
                       .last_audit_time = last_audit_time(replayed_copy) };
}

enum class Walk { Whole, HeaderOnly };

// The file alone, as it lies, the log beside it left unread.
std::expected<std::int64_t, std::string> id_without_log(std::filesystem::path const& database_path, Walk walk)
{
    auto const connection = Connection::open_as_it_lies(database_path);
    if (!connection)
        return std::unexpected(connection.error().description);
    if (walk == Walk::Whole)
        return whole_file_id(**connection);
    auto const id = read_integer(**connection, "SELECT application_id AS value FROM pragma_application_id");
    if (!id)
        return std::unexpected(id.error().description());
    return *id;
}

} // namespace

namespace {

// The file opens without its log, which goes aside; refused when the file
// alone is damaged too, since no choice then keeps the records whole.
std::expected<SettledLog, std::string> open_without_log(std::filesystem::path const& database_path)
{
    if (auto const alone = id_without_log(database_path, Walk::Whole); !alone)
        return refused(damaged_text(database_path, alone.error()));
    auto moved = move_aside_companions(database_path);
    if (!moved)
        return std::unexpected(std::move(moved).error());
    return SettledLog { .moved_aside = std::move(*moved), .walked_whole = true };
}

} // namespace

std::expected<SettledLog, std::string> settle_leftover_log(std::filesystem::path const& database_path)
{
    if (!holds_a_log(database_path) || open_elsewhere(database_path))
        return SettledLog {};
    auto const log = write_ahead_log::scan(write_ahead_log::log_of(database_path));
    if (log && log->header_whole && write_ahead_log::was_folded(database_path, log->header))
        return open_without_log(database_path);
    // A crash in the middle of a checkpoint leaves the file alone unreadable
    // and the log completing it; a log that makes the file another program's
    // belongs to another file.
    // A copy that cannot be made (a full disk) tells nothing: the log may
    // hold the last records, so it is neither applied nor moved.
    ScratchFolder const scratch(database_path);
    auto const copy = copy_with_log(database_path, scratch);
    if (!copy)
        return refused(fmt::format("Impossibile controllare il registro accanto al database {} ({}).{}",
                                   quoted(database_path), copy.error(), kLeftAlone));
    if (auto const with_log = id_of_copy(*copy)) {
        auto const header = id_without_log(database_path, Walk::HeaderOnly);
        if (!header || *header == *with_log) {
            auto unread = what_stays_unread(database_path, log, *copy);
            if (!unread)
                return std::unexpected(std::move(unread).error());
            return SettledLog { .unread = std::move(*unread), .walked_whole = true };
        }
    }
    return open_without_log(database_path);
}

std::expected<Found, std::string> inspect(std::filesystem::path const& database_path)
{
    if (auto writable = check_folder_writable(database_path.parent_path()); !writable)
        return std::unexpected(std::move(writable).error());
    std::error_code ec;
    auto const status = std::filesystem::status(database_path, ec);
    if (status.type() == std::filesystem::file_type::not_found)
        return Found::Missing;
    if (ec)
        return refused(
            fmt::format("Impossibile leggere il percorso del database {}: {}", quoted(database_path), ec.message()));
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
    if (is_damage(failure.code))
        return damaged_text(database_path, failure.description);
    return fmt::format("Impossibile aprire il database {}: {}", quoted(database_path), failure.description);
}

namespace {

// One of SQLite's own checks of the whole file, `check` naming which
// ("quick_check", "integrity_check"): it walks every page, so the time limit
// of a pooled connection's statements does not stop it.
std::expected<void, std::string> file_check(Connection& connection, std::string_view check)
{
    Connection::WholeFileWalk const walk { connection };
    auto const verdict = connection.query_optional<std::string>(
        fmt::format("SELECT {0} AS value FROM pragma_{0}", check), [](Row const& row) { return row.text("value"); });
    if (!verdict)
        return refused(verdict.error().description());
    if (verdict->value_or("") != "ok")
        return refused(verdict->value_or(""));
    return {};
}

} // namespace

std::expected<void, std::string> quick_check(Connection& connection) { return file_check(connection, "quick_check"); }

std::expected<void, std::string> integrity_check(Connection& connection)
{
    return file_check(connection, "integrity_check");
}

std::expected<void, std::string> check_intact(Connection& connection, std::filesystem::path const& database_path)
{
    if (auto const checked = quick_check(connection); !checked)
        return refused(damaged_text(database_path, checked.error()));
    return {};
}

std::expected<bool, std::string> opens_unchanged(Connection& connection, std::filesystem::path const& database_path)
{
    // The header is read first: only then does the connection know the file's
    // journal mode.
    auto const unchanged = [&]() -> Result<bool> {
        if (TRY(read_integer(connection, "SELECT application_id AS value FROM pragma_application_id"))
            != kApplicationId)
            return false;
        if (!TRY(migrations::is_current(connection)))
            return false;
        auto const mode = TRY(connection.query_optional<std::string>(
            "SELECT journal_mode AS value FROM pragma_journal_mode", [](Row const& row) { return row.text("value"); }));
        return mode == "wal";
    }();
    if (!unchanged)
        return refused(damaged_text(database_path, unchanged.error().description()));
    return *unchanged;
}

std::expected<void, std::string> check_ours(Connection& connection, std::filesystem::path const& database_path)
{
    auto const id = read_integer(connection, "SELECT application_id AS value FROM pragma_application_id");
    if (!id)
        return refused(damaged_text(database_path, id.error().description()));
    if (*id == kApplicationId)
        return {};
    if (*id == 0) {
        auto const tables = read_tables(connection);
        if (!tables)
            return refused(damaged_text(database_path, tables.error().description()));
        if (matches_template(*tables))
            return {};
    }
    return refused(fmt::format("Il file {} è il database di un altro programma.{}", quoted(database_path), kLeftAlone));
}

std::expected<void, std::string> check_same_schema(Connection& connection, std::filesystem::path const& database_path,
                                                   std::filesystem::path const& template_path)
{
    auto const id = read_integer(connection, "SELECT application_id AS value FROM pragma_application_id");
    if (!id)
        return refused(damaged_text(database_path, id.error().description()));
    if (*id != kApplicationId && *id != 0)
        return refused(
            fmt::format("Il file {} è il database di un altro programma.{}", quoted(database_path), kLeftAlone));
    auto const template_connection = Connection::open_as_it_lies(template_path);
    if (!template_connection)
        return refused(fmt::format("Impossibile leggere il modello {}: {}", quoted(template_path),
                                   template_connection.error().description));
    auto const expected = schema_shape::upgraded_shape(**template_connection);
    if (!expected)
        return refused(fmt::format("Impossibile leggere il modello {}: {}", quoted(template_path), expected.error()));
    auto const found = schema_shape::upgraded_shape(connection);
    if (!found)
        return refused(fmt::format("Il file {} non ha lo schema di questo programma ({}).{}", quoted(database_path),
                                   found.error(), kLeftAlone));
    auto const differing = schema_shape::differences(*expected, *found);
    if (differing.empty())
        return {};
    constexpr std::size_t kNamed = 5;
    auto named = fmt::format(
        "{}", fmt::join(differing.begin(), differing.begin() + std::min(kNamed, differing.size()), ", "));
    if (differing.size() > kNamed)
        named += fmt::format(" e altri {}", differing.size() - kNamed);
    return refused(fmt::format("Il file {} non ha lo schema di questo programma (diversi: {}).{}",
                               quoted(database_path), named, kLeftAlone));
}

Result<void> mark_ours(Connection& connection)
{
    return connection.execute_batch(fmt::format("PRAGMA application_id = {}", kApplicationId));
}

Result<bool> use_write_ahead_log(Connection& connection)
{
    auto const mode = TRY(connection.query_optional<std::string>(
        "PRAGMA journal_mode = WAL", [](Row const& row) { return row.text("journal_mode"); }));
    return mode == "wal";
}

namespace {

bool is_scratch_folder_name(std::string_view name)
{
    return name.starts_with(kScratchPrefix) && name.size() == kScratchPrefix.size() + 6;
}

// A staged copy, or what SQLite kept beside one while it wrote it.
bool is_staged_copy_name(std::string_view name, std::function<bool(std::string_view)> const& staged_for)
{
    auto const staged = atomic_file::staged_name(name);
    if (!staged || !staged_for(staged->target))
        return false;
    return staged->rest.empty() || std::ranges::find(kCompanionSuffixes, staged->rest) != kCompanionSuffixes.end();
}

} // namespace

std::vector<std::filesystem::path> remove_stale_staged_copies(
    std::filesystem::path const& folder, std::function<bool(std::string_view target)> const& staged_for,
    std::filesystem::file_time_type started)
{
    std::vector<std::filesystem::path> removed;
    std::error_code ec;
    for (std::filesystem::directory_iterator entry(folder, ec), end; !ec && entry != end; entry.increment(ec)) {
        auto const& path = entry->path();
        auto const name = path.filename().string();
        std::error_code unreadable;
        auto const type = std::filesystem::symlink_status(path, unreadable).type();
        bool const ours = (type == std::filesystem::file_type::regular && is_staged_copy_name(name, staged_for))
            || (type == std::filesystem::file_type::directory && is_scratch_folder_name(name));
        if (!ours)
            continue;
        auto const changed = std::filesystem::last_write_time(path, unreadable);
        if (unreadable || changed >= started)
            continue;
        if (std::filesystem::remove_all(path, unreadable) > 0 && !unreadable)
            removed.push_back(path);
    }
    return removed;
}

void keep_files_private(std::filesystem::path const& database_path)
{
    private_files::keep_private(database_path.parent_path());
    private_files::keep_private(database_path);
    for (auto const suffix : kCompanionSuffixes) {
        auto companion = database_path;
        companion += suffix;
        private_files::keep_private(companion);
    }
}

std::expected<std::vector<std::filesystem::path>, std::string> move_aside_companions(
    std::filesystem::path const& database_path)
{
    auto const stamp = file_stamp();
    std::vector<std::filesystem::path> moved;
    for (auto const suffix : kCompanionSuffixes) {
        auto companion = database_path;
        companion += suffix;
        std::error_code ec;
        if (!std::filesystem::exists(std::filesystem::symlink_status(companion, ec)))
            continue;
        auto aside = free_name(companion, "stale", stamp);
        std::filesystem::rename(companion, aside, ec);
        if (ec)
            return refused(fmt::format("Impossibile spostare il file {} rimasto accanto al database: {}",
                                       quoted(companion), ec.message()));
        moved.push_back(std::move(aside));
    }
    return moved;
}

} // namespace quorbel::db::database_file
