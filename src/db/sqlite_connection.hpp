#pragma once

#include "db/write_ahead_log.hpp"
#include "ground/errors.hpp"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <concepts>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quorbel::db {
class Connection;
}

namespace quorbel::database_repository {
Result<void> write_snapshot(db::Connection& connection, std::filesystem::path const& file);
}

namespace quorbel::db {

class WriteTransaction;

// The upkeep steps of the file itself that may run a statement outside a
// write transaction: they change settings, the schema or a copy, never a
// record.
namespace migrations {
Result<void> execute_sql(Connection& connection, std::string_view sql);
}
namespace database_file {
Result<void> mark_ours(Connection& connection);
}
namespace schema_shape {
Result<void> replay_statement(Connection& scratch, std::string const& sql);
}

// Raised inside the database layer when a stored value does not fit the field
// it is read into; it never leaves a Connection method.
class DecodeError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

DatabaseFailure database_failure(std::exception const& error);

// One row of a result, read by column name with strict types: a null or a
// value of another kind in a required field is a database error.
class Row {
public:
    explicit Row(SQLite::Statement& statement)
        : m_statement(statement)
    {
    }

    std::int64_t integer(char const* column) const;
    std::optional<std::int64_t> optional_integer(char const* column) const;
    double real(char const* column) const;
    std::optional<double> optional_real(char const* column) const;
    std::string text(char const* column) const;
    std::optional<std::string> optional_text(char const* column) const;

    int column_count() const { return m_statement.getColumnCount(); }
    char const* column_name(int index) const { return m_statement.getColumnName(index); }

private:
    struct NamedColumn {
        char const* name;
        std::string text;
        int index;
    };

    int column_index(char const* name) const;
    SQLite::Column column(char const* name) const;

    SQLite::Statement& m_statement;
    // The index of each name asked for so far. Mappers pass the same literals
    // on every row, so from the second row on a column is found by comparing
    // pointers instead of looking its name up in the statement's map.
    mutable std::vector<NamedColumn> m_columns;
};

// Bound parameter values; an empty optional binds NULL.
using Null = std::nullptr_t;

// Counts, for whoever keeps a copy of some tables' rows in memory, the
// committed transactions that changed those tables. Shared by the
// connections of one pool: each reports the tables it changed once its
// transaction has ended, so a count read before a read of the rows tells
// whether that copy may have gone stale since.
class ChangeCounters {
public:
    using Counter = std::atomic<std::uint64_t>;

    std::shared_ptr<Counter const> watch(std::vector<std::string> tables);
    void report(std::vector<std::string> const& changed_tables);
    // Every table may have changed: the file was replaced.
    void report_everything();

private:
    struct Watch {
        std::vector<std::string> tables;
        std::shared_ptr<Counter> count;
    };
    std::mutex m_mutex;
    std::vector<Watch> m_watches;
};

// Raised by the first statement of a pool's connections that finds the file
// damaged, or by a check that does; from then on the pool takes no writes,
// which could spread the damage. Raised once until it is reset for a new
// file.
class DamageAlarm {
public:
    using Listener = std::function<void(std::string const& detail)>;

    void listen(Listener listener);
    void raise(std::string const& detail);
    bool raised() const { return m_raised.load(std::memory_order_acquire); }
    void reset() { m_raised.store(false, std::memory_order_release); }

private:
    std::mutex m_mutex;
    std::atomic<bool> m_raised { false };
    Listener m_listener;
};

// Whether SQLite's result code says that the file itself is damaged.
bool is_damage(int code);

// A write asked of a pool whose file was found damaged.
AppError damaged_file_error();

class Connection {
public:
    static constexpr std::size_t kCachedStatements = 100;

    // Opens an existing database file for reading and writing, with foreign
    // keys enforced, every commit synced to disk and a 5 s busy time-out. Its changes are reported to
    // `changes` when given.
    static std::expected<std::unique_ptr<Connection>, DatabaseFailure> open(
        std::filesystem::path const& path, std::shared_ptr<ChangeCounters> changes = nullptr,
        std::shared_ptr<DamageAlarm> alarm = nullptr);
    // Opens the file alone, read-only and as it lies: a journal or a
    // write-ahead log beside it is neither read nor rolled back into it, and
    // nothing is written beside it. For a file that is only looked at.
    static std::expected<std::unique_ptr<Connection>, DatabaseFailure> open_as_it_lies(
        std::filesystem::path const& path);

    template <class T, class... Args>
    Result<std::vector<T>> query(std::string const& sql, std::function<T(Row const&)> const& map, Args const&... args);

    // Hands every row to `visit` as it is read, for lists that fold several
    // rows into one record (a header with its lines) in one statement.
    template <class... Args>
    Result<void> for_each_row(std::string const& sql, std::function<void(Row const&)> const& visit,
                              Args const&... args);

    template <class T, class... Args>
    Result<std::optional<T>> query_optional(std::string const& sql, std::function<T(Row const&)> const& map,
                                            Args const&... args);

    // The statements that frame a transaction, which change no record by
    // themselves. A savepoint's name is one of the program's own.
    Result<void> begin_immediate();
    // A read transaction: its statements read one snapshot of the file.
    Result<void> begin_read();
    Result<void> commit();
    Result<void> rollback();
    Result<void> open_savepoint(std::string_view name);
    Result<void> release_savepoint(std::string_view name);
    Result<void> rollback_to_savepoint(std::string_view name);

    std::int64_t last_insert_id() const { return m_database.getLastInsertRowid(); }
    bool in_transaction() const { return sqlite3_get_autocommit(m_database.getHandle()) == 0; }
    bool is_usable();
    // Makes every later write of this connection fail; once is enough.
    Result<void> refuse_writes();
    std::chrono::steady_clock::time_point opened_at() const { return m_opened_at; }
    // Notes the lineage of the write-ahead log beside `database_path` when
    // this connection's close folds it into the file (`write_ahead_log`).
    void watch_log_folds(std::filesystem::path const& database_path);

    // From now on a statement that works longer than `limit` outside a write
    // transaction before it hands over its first or next row is interrupted
    // and fails: a runaway read gives its connection back instead of holding
    // it for minutes, while a whole list that a slow reader takes row by row
    // is not cut short. A write is never cut short, since its transaction
    // holds work that must end whole.
    void limit_statement_time(std::chrono::milliseconds limit);

    // Runs `read` (answering a Result) with its statements held to about
    // `steps` steps of SQLite's machine in all: answers its result when it
    // ended within them, none when they ran out first and its statement was
    // interrupted. For a read that has a cheaper way to try first. A read
    // that walks rows until it has found `wanted` of them, each passed
    // through the SQL function walk_found, stops as soon as the steps it
    // spends on each row it finds foretell that it would run out.
    template <class F>
    auto within_steps(std::int64_t steps, F&& read, std::int64_t wanted = 0)
        -> Result<std::optional<typename decltype(read())::value_type>>;

    // Lifts the statement time limit while it lives, for the few reads that
    // walk the whole file on purpose (the integrity check, a snapshot).
    class WholeFileWalk {
    public:
        explicit WholeFileWalk(Connection& connection);
        ~WholeFileWalk();
        WholeFileWalk(WholeFileWalk const&) = delete;
        WholeFileWalk& operator=(WholeFileWalk const&) = delete;

    private:
        Connection& m_connection;
        std::optional<std::chrono::milliseconds> m_lifted;
    };

    Connection(std::string const& name, int flags, std::shared_ptr<ChangeCounters> changes,
               std::shared_ptr<DamageAlarm> alarm);
    ~Connection();
    Connection(Connection const&) = delete;
    Connection& operator=(Connection const&) = delete;

private:
    // A statement that can change the file runs only through a write
    // transaction, which only the write queue's frame makes, or in one of the
    // file's upkeep steps named here: a service holding a `Connection&`, or a
    // connection from the pool, can only read.
    friend class WriteTransaction;
    friend Result<void> migrations::execute_sql(Connection& connection, std::string_view sql);
    friend Result<void> database_file::mark_ours(Connection& connection);
    friend Result<void> schema_shape::replay_statement(Connection& scratch, std::string const& sql);
    friend Result<void> database_repository::write_snapshot(Connection& connection, std::filesystem::path const& file);
    friend Result<void> rewrite_changed_texts(Connection& transaction);

    // Runs one statement; answers the number of changed rows.
    template <class... Args>
    Result<int> execute(std::string const& sql, Args const&... args);
    // Runs a text of several statements, outside any transaction; statements
    // before a failing one stay done.
    Result<void> execute_batch(std::string const& sql);

    static void note_changed_row(void* self, int operation, char const* database, char const* table, sqlite3_int64 row);
    static int is_past_deadline(void* self);
    void start_statement_clock();
    // Reports the tables changed by a transaction that has just ended.
    void report_changes() noexcept;

    struct ReportOnExit {
        Connection& connection;
        ~ReportOnExit() { connection.report_changes(); }
    };

    SQLite::Statement& prepared(std::string const& sql);

    template <class... Args>
    SQLite::Statement& bound(std::string const& sql, Args const&... args);

    template <class F>
    auto guarded(F&& body) -> Result<decltype(body())>;

    // Before the database, so that it outlives the close it watches.
    std::unique_ptr<write_ahead_log::FoldWatch> m_fold_watch;
    SQLite::Database m_database;
    std::chrono::steady_clock::time_point m_opened_at;
    std::list<std::pair<std::string, std::unique_ptr<SQLite::Statement>>> m_statements;
    std::unordered_map<std::string, decltype(m_statements)::iterator> m_statement_index;
    std::shared_ptr<ChangeCounters> m_changes;
    std::vector<std::string> m_changed_tables;
    std::shared_ptr<DamageAlarm> m_alarm;
    bool m_refuses_writes { false };
    std::optional<std::chrono::milliseconds> m_statement_time_limit;
    std::chrono::steady_clock::time_point m_statement_deadline;
    // The steps `within_steps` leaves its read, and whether they ran out.
    std::optional<std::int64_t> m_steps_left;
    bool m_steps_ran_out { false };
    // The rows its walk wants and has found, and the steps left and rows
    // found at the walk's first check of its steps.
    struct WalkMark {
        std::int64_t steps_left;
        std::int64_t found;
    };
    std::int64_t m_walk_wanted { 0 };
    std::int64_t m_walk_found { 0 };
    std::optional<WalkMark> m_walk_mark;

    bool walk_foretells_overrun();
    static void walk_found(sqlite3_context* context, int count, sqlite3_value** values);

    void watch_steps();
};

namespace detail {

// A cached statement left mid-step would keep its read lock on the file.
struct ResetOnExit {
    SQLite::Statement& statement;
    ~ResetOnExit() { statement.tryReset(); }
};

inline void bind_value(SQLite::Statement& statement, int index, std::nullptr_t) { statement.bind(index); }
inline void bind_value(SQLite::Statement& statement, int index, std::string const& value)
{
    statement.bind(index, value);
}
inline void bind_value(SQLite::Statement& statement, int index, std::string_view value)
{
    statement.bind(index, std::string(value));
}
inline void bind_value(SQLite::Statement& statement, int index, char const* value) { statement.bind(index, value); }
inline void bind_value(SQLite::Statement& statement, int index, double value) { statement.bind(index, value); }
template <std::integral T>
void bind_value(SQLite::Statement& statement, int index, T value)
{
    statement.bind(index, static_cast<std::int64_t>(value));
}
template <class T>
void bind_value(SQLite::Statement& statement, int index, std::optional<T> const& value)
{
    if (value)
        bind_value(statement, index, *value);
    else
        statement.bind(index);
}

} // namespace detail

template <class F>
auto Connection::within_steps(std::int64_t steps, F&& read, std::int64_t wanted)
    -> Result<std::optional<typename decltype(read())::value_type>>
{
    watch_steps();
    m_steps_left = steps;
    m_steps_ran_out = false;
    m_walk_wanted = wanted;
    m_walk_found = 0;
    m_walk_mark.reset();
    auto result = read();
    m_steps_left.reset();
    m_walk_wanted = 0;
    if (std::exchange(m_steps_ran_out, false))
        return std::nullopt;
    if (!result)
        return std::unexpected(std::move(result.error()));
    return std::optional(std::move(*result));
}

template <class F>
auto Connection::guarded(F&& body) -> Result<decltype(body())>
{
    ReportOnExit const report { *this };
    start_statement_clock();
    try {
        if constexpr (std::is_void_v<decltype(body())>) {
            body();
            return {};
        } else {
            return body();
        }
    } catch (std::exception const& error) {
        // A read stopped for its steps (`within_steps`) did not fail: its
        // caller reads another way, and nothing is logged.
        if (m_steps_ran_out)
            return std::unexpected(AppError::validation("the read ran out of its steps"));
        auto failure = database_failure(error);
        if (m_refuses_writes && (failure.code & 0xff) == SQLITE_READONLY)
            return std::unexpected(damaged_file_error());
        if (m_alarm && is_damage(failure.code))
            m_alarm->raise(failure.description);
        return std::unexpected(AppError::from_db_error(std::move(failure)));
    }
}

template <class... Args>
SQLite::Statement& Connection::bound(std::string const& sql, Args const&... args)
{
    auto& statement = prepared(sql);
    int index = 1;
    (detail::bind_value(statement, index++, args), ...);
    return statement;
}

template <class... Args>
Result<int> Connection::execute(std::string const& sql, Args const&... args)
{
    return guarded([&] {
        auto& statement = bound(sql, args...);
        detail::ResetOnExit const reset { statement };
        return statement.exec();
    });
}

template <class... Args>
Result<void> Connection::for_each_row(std::string const& sql, std::function<void(Row const&)> const& visit,
                                      Args const&... args)
{
    return guarded([&] {
        auto& statement = bound(sql, args...);
        detail::ResetOnExit const reset { statement };
        Row const row(statement);
        while (statement.executeStep()) {
            visit(row);
            start_statement_clock();
        }
    });
}

template <class T, class... Args>
Result<std::vector<T>> Connection::query(std::string const& sql, std::function<T(Row const&)> const& map,
                                         Args const&... args)
{
    std::vector<T> rows;
    TRY(for_each_row(
        sql, [&](Row const& row) { rows.push_back(map(row)); }, args...));
    return rows;
}

template <class T, class... Args>
Result<std::optional<T>> Connection::query_optional(std::string const& sql, std::function<T(Row const&)> const& map,
                                                    Args const&... args)
{
    return guarded([&]() -> std::optional<T> {
        auto& statement = bound(sql, args...);
        detail::ResetOnExit const reset { statement };
        Row const row(statement);
        if (!statement.executeStep())
            return std::nullopt;
        return map(row);
    });
}

} // namespace quorbel::db
