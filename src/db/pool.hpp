#pragma once

#include "db/sqlite_connection.hpp"
#include "db/write_queue.hpp"
#include "db/write_transaction.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <vector>

namespace quorbel::db {

struct PoolSettings {
    std::size_t max_connections { 5 };
    std::chrono::milliseconds acquire_timeout { std::chrono::seconds(30) };
    std::chrono::milliseconds idle_timeout { std::chrono::minutes(10) };
    std::chrono::milliseconds max_lifetime { std::chrono::minutes(30) };
    // The longest a read statement may work before its first or next row
    // (see `Connection::limit_statement_time`): far beyond what any search or
    // count of years of records takes, well within the time other callers
    // wait for a connection.
    std::chrono::milliseconds statement_time_limit { std::chrono::seconds(10) };
};

class Pool;

// A connection lent by the pool; it goes back when this is destroyed.
class PooledConnection {
public:
    PooledConnection(std::shared_ptr<Pool> pool, std::unique_ptr<Connection> connection);
    PooledConnection(PooledConnection&&) noexcept = default;
    PooledConnection& operator=(PooledConnection&&) = delete;
    ~PooledConnection();

    Connection& operator*() const { return *m_connection; }
    Connection* operator->() const { return m_connection.get(); }

private:
    std::shared_ptr<Pool> m_pool;
    std::unique_ptr<Connection> m_connection;
};

// The one pool of the process. Waiting callers are served first come, first
// served; once closed it refuses every request for every holder of a handle.
class Pool : public std::enable_shared_from_this<Pool> {
public:
    // Opens one connection at once to prove the file opens as a database.
    static std::expected<std::shared_ptr<Pool>, DatabaseFailure> create(std::filesystem::path database_path,
                                                                        PoolSettings settings = {});

    Result<PooledConnection> acquire();

    // Blocks until every lent connection has come back, closing each.
    void close();
    bool is_closed() const;
    // Closes the idle connections but the one given back last: after a
    // schema change, those that read the schema before it would fail their
    // next statements. The one kept holds the file open, so that closing
    // the others folds no log into it.
    void close_idle_but_last();
    // Opens a closed pool again on the file now at its path (a restored
    // one): one connection proves that it opens, the damage alarm is reset,
    // and every watcher of changes hears that any table may have changed.
    std::expected<void, DatabaseFailure> reopen();

    // Raised by any of the pool's connections that meets a damaged page, or
    // by a check; from then on writes are refused.
    DamageAlarm& damage_alarm() { return *m_alarm; }
    bool refuses_writes() const { return m_alarm->raised(); }

    std::filesystem::path const& database_path() const { return m_database_path; }

    // A count that grows after each committed transaction of this pool's
    // connections that changed a row of one of `tables`.
    std::shared_ptr<ChangeCounters::Counter const> watch_changes(std::vector<std::string> tables);

    // Where write transactions wait for their turn: in the process, without
    // holding connections that readers need, and committed in groups.
    WriteQueue& write_queue() { return m_write_queue; }
    std::chrono::milliseconds acquire_timeout() const { return m_settings.acquire_timeout; }

    Pool(std::filesystem::path database_path, PoolSettings settings);

private:
    friend class PooledConnection;
    struct IdleConnection {
        std::unique_ptr<Connection> connection;
        std::chrono::steady_clock::time_point since;
    };

    // One caller waiting for a connection; only the first in line is woken.
    struct Waiter {
        std::condition_variable turn;
    };

    // A place in the pool won by a caller, counted in m_open: an idle
    // connection, or room to open one when `connection` is empty.
    struct Reserved {
        std::unique_ptr<Connection> connection;
        bool needs_probe { false };
    };

    // Every connection of the pool notes the logs its close folds into the
    // file.
    std::expected<std::unique_ptr<Connection>, DatabaseFailure> open_connection() const;
    Result<PooledConnection> lend();
    Result<Reserved> reserve();
    Result<PooledConnection> open_reserved();
    void discard(std::unique_ptr<Connection> connection);
    void give_back(std::unique_ptr<Connection> connection);
    bool can_serve_locked() const;
    void wake_first_locked();
    std::optional<Reserved> take_idle_locked();
    bool is_stale(IdleConnection const& idle, std::chrono::steady_clock::time_point now) const;

    std::filesystem::path m_database_path;
    PoolSettings m_settings;
    mutable std::mutex m_mutex;
    // Signalled when a connection in use comes back to a closed pool.
    std::condition_variable m_returned;
    std::vector<IdleConnection> m_idle;
    std::deque<Waiter*> m_waiting;
    std::size_t m_open { 0 };
    bool m_closed { false };
    std::shared_ptr<ChangeCounters> m_changes { std::make_shared<ChangeCounters>() };
    std::shared_ptr<DamageAlarm> m_alarm { std::make_shared<DamageAlarm>() };
    WriteQueue m_write_queue;
};

// A wait for a connection, or for a write transaction's turn, that lasted
// longer than the pool's time-out.
AppError timed_out_error();

template <class F>
auto with_write_transaction(Pool& pool, F&& work) -> decltype(work(std::declval<WriteTransaction&>()));

namespace detail {

// The one maker of a `WriteTransaction`: it hands the work the connection of
// the transaction that the write queue, or a joined write, holds open. Only
// `with_write_transaction` reaches it, so no other code can make one.
class WriteFrame {
    template <class F>
    friend auto db::with_write_transaction(Pool& pool, F&& work) -> decltype(work(std::declval<WriteTransaction&>()));

    template <class F>
    static auto run(Connection& transaction, F& work) -> decltype(work(std::declval<WriteTransaction&>()))
    {
        WriteTransaction open { transaction };
        return work(open);
    }

    // A caller's work and its result, kept on the caller's stack while the
    // write queue runs it, possibly on another thread.
    template <class F, class R>
    class QueuedWork final : public WriteJob {
    public:
        explicit QueuedWork(F& work)
            : m_work(work)
        {
        }

        bool run(Connection& transaction) noexcept override
        {
            try {
                m_result.emplace(WriteFrame::run(transaction, m_work));
                return m_result->has_value();
            } catch (...) {
                m_exception = std::current_exception();
                return false;
            }
        }

        void fail(AppError const& error) noexcept override { m_result.emplace(std::unexpect, error); }

        R take_result()
        {
            if (m_exception)
                std::rethrow_exception(m_exception);
            return std::move(*m_result);
        }

    private:
        F& m_work;
        std::optional<R> m_result;
        std::exception_ptr m_exception;
    };

    template <class F>
    static auto run_joined(Connection& transaction, F& work) -> decltype(work(std::declval<WriteTransaction&>()))
    {
        TRY(open_savepoint(transaction, kJoinedWriteSavepoint));
        auto result = run(transaction, work);
        TRY(close_savepoint(transaction, kJoinedWriteSavepoint, result ? KeepWork::Yes : KeepWork::No));
        return result;
    }
};

} // namespace detail

// Runs `work(WriteTransaction&)` inside a transaction that holds SQLite's
// write lock from its start, so that check-then-write services see no
// concurrent writer between the check and the write. Its writes are kept when it succeeds and rolled
// back otherwise, and it returns only once they are on disk or gone: writers
// that wait at the same moment are committed together (see `WriteQueue`).
// Called from inside another write's work on the same thread, it joins that
// transaction, and its writes are committed with the caller's.
template <class F>
auto with_write_transaction(Pool& pool, F&& work) -> decltype(work(std::declval<WriteTransaction&>()))
{
    using WorkResult = decltype(work(std::declval<WriteTransaction&>()));
    if (auto* joined = WriteQueue::joined_transaction(pool))
        return detail::WriteFrame::run_joined(*joined, work);
    if (pool.refuses_writes())
        return std::unexpected(damaged_file_error());
    detail::WriteFrame::QueuedWork<std::remove_reference_t<F>, WorkResult> job(work);
    pool.write_queue().submit(pool, job);
    return job.take_result();
}

} // namespace quorbel::db
