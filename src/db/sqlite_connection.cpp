#include "db/sqlite_connection.hpp"

#include "db/file_functions.hpp"
#include "db/search_functions.hpp"

#include <SQLiteCpp/Exception.h>
#include <fmt/format.h>

#include <algorithm>
#include <utility>
#include <sqlite3.h>

namespace quorbel::db {

namespace {

constexpr int kBusyTimeoutMs = 5000;
// How many virtual-machine steps pass between two looks at a statement's
// clock: often enough to stop within a few milliseconds, rare enough to cost
// nothing measurable.
constexpr int kStepsBetweenClockChecks = 10000;

// SQLite's memory statistics take one process-wide lock on every allocation
// of every connection, and nothing here reads them. The setting only takes
// before SQLite initialises, that is before the process opens its first
// database; later it is refused and changes nothing.
void turn_off_memory_statistics_once()
{
    static int const configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    (void)configured;
}

std::string_view type_name(int type)
{
    if (type == SQLite::INTEGER)
        return "INTEGER";
    if (type == SQLite::FLOAT)
        return "REAL";
    if (type == SQLite::TEXT)
        return "TEXT";
    if (type == SQLite::BLOB)
        return "BLOB";
    return "NULL";
}

[[noreturn]] void throw_decode(char const* column, std::string_view expected, int found)
{
    throw DecodeError(
        fmt::format("error occurred while decoding column \"{}\": mismatched types; expected {}, found {}", column,
                    expected, type_name(found)));
}

// A URI names the file with an empty authority; "%", "?" and "#" in the
// path would otherwise be read as escapes, the query or the fragment.
std::string immutable_uri(std::filesystem::path const& absolute)
{
    std::string uri = "file://";
    for (char const c : absolute.string()) {
        if (c == '%' || c == '?' || c == '#')
            uri += fmt::format("%{:02X}", static_cast<unsigned char>(c));
        else
            uri += c;
    }
    return uri + "?immutable=1";
}

} // namespace

DatabaseFailure database_failure(std::exception const& error)
{
    if (auto const* sqlite = dynamic_cast<SQLite::Exception const*>(&error)) {
        return {
            .description = fmt::format("error returned from database: (code: {}) {}", sqlite->getExtendedErrorCode(),
                                       sqlite->what()),
            .debug = fmt::format("SqliteError {{ code: {}, message: {} }}", sqlite->getExtendedErrorCode(),
                                 debug_quoted(sqlite->what())),
            .code = sqlite->getExtendedErrorCode(),
            .cause = (sqlite->getErrorCode() == SQLITE_FULL) ? DatabaseFailure::Cause::DiskFull
                                                             : DatabaseFailure::Cause::Other,
        };
    }
    if (dynamic_cast<DecodeError const*>(&error))
        return { .description = error.what(), .debug = fmt::format("ColumnDecode({})", debug_quoted(error.what())) };
    return { .description = error.what(), .debug = fmt::format("Io({})", debug_quoted(error.what())) };
}

int Row::column_index(char const* name) const
{
    for (int index = 0; index < m_statement.getColumnCount(); ++index) {
        if (std::string_view(m_statement.getColumnName(index)) == name)
            return index;
    }
    throw DecodeError(fmt::format("the statement answers no column named \"{}\"", name));
}

SQLite::Column Row::column(char const* name) const
{
    // The text is compared too: a caller's buffer may hold another name at
    // the same address later.
    for (auto const& known : m_columns) {
        if (known.name == name && known.text == name)
            return m_statement.getColumn(known.index);
    }
    auto const index = column_index(name);
    m_columns.push_back({ .name = name, .text = name, .index = index });
    return m_statement.getColumn(index);
}

namespace {

// Each reader takes the column's type read once: every question to a column
// is a call into SQLite under the connection's lock.
std::int64_t integer_value(char const* name, SQLite::Column const& value, int type)
{
    if (type != SQLite::INTEGER)
        throw_decode(name, "INTEGER", type);
    return value.getInt64();
}

double real_value(char const* name, SQLite::Column const& value, int type)
{
    if (type != SQLite::FLOAT && type != SQLite::INTEGER)
        throw_decode(name, "REAL", type);
    return value.getDouble();
}

std::string text_value(char const* name, SQLite::Column const& value, int type)
{
    if (type != SQLite::TEXT)
        throw_decode(name, "TEXT", type);
    return value.getString();
}

template <class T>
using Reader = T (*)(char const*, SQLite::Column const&, int);

template <class T>
T required_value(char const* name, SQLite::Column const& value, Reader<T> read)
{
    return read(name, value, value.getType());
}

template <class T>
std::optional<T> optional_value(char const* name, SQLite::Column const& value, Reader<T> read)
{
    auto const type = value.getType();
    if (type == SQLite::Null)
        return std::nullopt;
    return read(name, value, type);
}

} // namespace

std::int64_t Row::integer(char const* name) const { return required_value(name, column(name), integer_value); }

std::optional<std::int64_t> Row::optional_integer(char const* name) const
{
    return optional_value(name, column(name), integer_value);
}

double Row::real(char const* name) const { return required_value(name, column(name), real_value); }

std::optional<double> Row::optional_real(char const* name) const
{
    return optional_value(name, column(name), real_value);
}

std::string Row::text(char const* name) const { return required_value(name, column(name), text_value); }

std::optional<std::string> Row::optional_text(char const* name) const
{
    return optional_value(name, column(name), text_value);
}

void DamageAlarm::listen(Listener listener)
{
    std::lock_guard lock(m_mutex);
    m_listener = std::move(listener);
}

// The listener runs on the thread that found the damage, outside the lock:
// it may take its time telling the user.
void DamageAlarm::raise(std::string const& detail)
{
    if (m_raised.exchange(true, std::memory_order_acq_rel))
        return;
    Listener listener;
    {
        std::lock_guard lock(m_mutex);
        listener = m_listener;
    }
    if (listener)
        listener(detail);
}

AppError damaged_file_error()
{
    return AppError::validation("Il database è danneggiato: nessuna modifica viene salvata finché non si ripristina "
                                "un backup.");
}

bool is_damage(int code)
{
    auto const primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::shared_ptr<ChangeCounters::Counter const> ChangeCounters::watch(std::vector<std::string> tables)
{
    auto count = std::make_shared<Counter>(0);
    std::lock_guard lock(m_mutex);
    m_watches.push_back({ .tables = std::move(tables), .count = count });
    return count;
}

void ChangeCounters::report(std::vector<std::string> const& changed_tables)
{
    std::lock_guard lock(m_mutex);
    for (auto const& watch : m_watches) {
        if (std::ranges::find_first_of(watch.tables, changed_tables) != watch.tables.end())
            watch.count->fetch_add(1, std::memory_order_acq_rel);
    }
}

void ChangeCounters::report_everything()
{
    std::lock_guard lock(m_mutex);
    for (auto const& watch : m_watches)
        watch.count->fetch_add(1, std::memory_order_acq_rel);
}

Connection::Connection(std::string const& name, int flags, std::shared_ptr<ChangeCounters> changes,
                       std::shared_ptr<DamageAlarm> alarm)
    : m_database(name, flags | SQLite::OPEN_FULLMUTEX, kBusyTimeoutMs)
    , m_opened_at(std::chrono::steady_clock::now())
    , m_changes(std::move(changes))
    , m_alarm(std::move(alarm))
{
    // An answered write must survive a power cut: every commit syncs the log,
    // whatever default the library was built with.
    m_database.exec("PRAGMA synchronous = FULL");
    m_database.exec("PRAGMA foreign_keys = ON");
    add_search_functions(m_database.getHandle());
    add_file_functions(m_database.getHandle());
    sqlite3_create_function(m_database.getHandle(), "walk_found", 1, SQLITE_UTF8 | SQLITE_DIRECTONLY, this,
                            &Connection::walk_found, nullptr, nullptr);
    // Reads the header, so a file that is not a database fails here.
    m_database.exec("PRAGMA schema_version");
    if (m_changes)
        sqlite3_update_hook(m_database.getHandle(), &Connection::note_changed_row, this);
}

std::expected<std::unique_ptr<Connection>, DatabaseFailure> Connection::open(std::filesystem::path const& path,
                                                                             std::shared_ptr<ChangeCounters> changes,
                                                                             std::shared_ptr<DamageAlarm> alarm)
{
    turn_off_memory_statistics_once();
    try {
        return std::make_unique<Connection>(path.string(), SQLite::OPEN_READWRITE, std::move(changes),
                                            std::move(alarm));
    } catch (std::exception const& error) {
        return std::unexpected(database_failure(error));
    }
}

std::expected<std::unique_ptr<Connection>, DatabaseFailure> Connection::open_as_it_lies(
    std::filesystem::path const& path)
{
    turn_off_memory_statistics_once();
    try {
        return std::make_unique<Connection>(immutable_uri(std::filesystem::absolute(path)),
                                            SQLite::OPEN_READONLY | SQLite::OPEN_URI, nullptr, nullptr);
    } catch (std::exception const& error) {
        return std::unexpected(database_failure(error));
    }
}

void Connection::watch_log_folds(std::filesystem::path const& database_path)
{
    m_fold_watch = std::make_unique<write_ahead_log::FoldWatch>(database_path);
}

Connection::~Connection()
{
    if (m_fold_watch)
        m_fold_watch->before_close();
}

void Connection::note_changed_row(void* self, int, char const*, char const* table, sqlite3_int64)
{
    auto& changed = static_cast<Connection*>(self)->m_changed_tables;
    if (std::ranges::find(changed, std::string_view(table)) == changed.end())
        changed.emplace_back(table);
}

// Inside a transaction nothing is visible to others yet; a rolled-back one is
// reported too, which costs a cache no more than a reread.
void Connection::report_changes() noexcept
{
    if (m_changed_tables.empty() || !sqlite3_get_autocommit(m_database.getHandle()))
        return;
    m_changes->report(m_changed_tables);
    m_changed_tables.clear();
}

void Connection::limit_statement_time(std::chrono::milliseconds limit)
{
    m_statement_time_limit = limit;
    watch_steps();
}

void Connection::watch_steps()
{
    sqlite3_progress_handler(m_database.getHandle(), kStepsBetweenClockChecks, &Connection::is_past_deadline, this);
}

void Connection::start_statement_clock()
{
    if (m_statement_time_limit)
        m_statement_deadline = std::chrono::steady_clock::now() + *m_statement_time_limit;
}

int Connection::is_past_deadline(void* self)
{
    auto& connection = *static_cast<Connection*>(self);
    if (connection.m_steps_left) {
        *connection.m_steps_left -= kStepsBetweenClockChecks;
        if (*connection.m_steps_left < 0 || connection.walk_foretells_overrun()) {
            connection.m_steps_ran_out = true;
            return 1;
        }
    }
    if (!connection.m_statement_time_limit
        || sqlite3_txn_state(connection.m_database.getHandle(), nullptr) == SQLITE_TXN_WRITE)
        return 0;
    return std::chrono::steady_clock::now() > connection.m_statement_deadline ? 1 : 0;
}

// The steps a walk spent since its first check, shared among the rows it
// found since and one more (as if the next row tested were found), are
// taken as the cost of each row it still wants: a walk whose rows lie far
// apart, or further on than its plan foretold, stops within a small share
// of its steps. The first check only marks where the measure starts: it
// comes after the setting up of the walk's statement, and a statement run
// again comes to it after fewer steps than those between checks.
bool Connection::walk_foretells_overrun()
{
    if (m_walk_found >= m_walk_wanted)
        return false;
    if (!m_walk_mark) {
        m_walk_mark = WalkMark { .steps_left = *m_steps_left, .found = m_walk_found };
        return false;
    }
    auto const spent = m_walk_mark->steps_left - *m_steps_left;
    auto const found = m_walk_found - m_walk_mark->found;
    return spent / (found + 1) * (m_walk_wanted - m_walk_found) > *m_steps_left;
}

// walk_found(holds): `holds`, each true one counted as a row the walk found.
void Connection::walk_found(sqlite3_context* context, int, sqlite3_value** values)
{
    auto& connection = *static_cast<Connection*>(sqlite3_user_data(context));
    bool const found = sqlite3_value_type(values[0]) != SQLITE_NULL && sqlite3_value_int64(values[0]) != 0;
    if (found && connection.m_walk_wanted > 0)
        ++connection.m_walk_found;
    sqlite3_result_value(context, values[0]);
}

Connection::WholeFileWalk::WholeFileWalk(Connection& connection)
    : m_connection(connection)
    , m_lifted(std::exchange(connection.m_statement_time_limit, std::nullopt))
{
}

Connection::WholeFileWalk::~WholeFileWalk() { m_connection.m_statement_time_limit = m_lifted; }

Result<void> Connection::execute_batch(std::string const& sql)
{
    return guarded([&] { m_database.exec(sql); });
}

Result<void> Connection::begin_immediate() { return execute_batch("BEGIN IMMEDIATE"); }

Result<void> Connection::begin_read() { return execute_batch("BEGIN DEFERRED"); }

Result<void> Connection::commit() { return execute_batch("COMMIT"); }

Result<void> Connection::rollback() { return execute_batch("ROLLBACK"); }

Result<void> Connection::open_savepoint(std::string_view name)
{
    TRY(execute(fmt::format("SAVEPOINT {}", name)));
    return {};
}

Result<void> Connection::release_savepoint(std::string_view name)
{
    TRY(execute(fmt::format("RELEASE {}", name)));
    return {};
}

Result<void> Connection::rollback_to_savepoint(std::string_view name)
{
    TRY(execute(fmt::format("ROLLBACK TO {}", name)));
    return {};
}

bool Connection::is_usable()
{
    start_statement_clock();
    try {
        m_database.exec("SELECT 1");
        return true;
    } catch (std::exception const&) {
        return false;
    }
}

Result<void> Connection::refuse_writes()
{
    if (m_refuses_writes)
        return {};
    TRY(execute_batch("PRAGMA query_only = ON"));
    m_refuses_writes = true;
    return {};
}

SQLite::Statement& Connection::prepared(std::string const& sql)
{
    if (auto found = m_statement_index.find(sql); found != m_statement_index.end()) {
        m_statements.splice(m_statements.begin(), m_statements, found->second);
        auto& statement = *found->second->second;
        statement.clearBindings();
        return statement;
    }
    if (m_statements.size() == kCachedStatements) {
        m_statement_index.erase(m_statements.back().first);
        m_statements.pop_back();
    }
    m_statements.emplace_front(sql, std::make_unique<SQLite::Statement>(m_database, sql));
    m_statement_index.emplace(sql, m_statements.begin());
    return *m_statements.front().second;
}

} // namespace quorbel::db
