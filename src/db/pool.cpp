/*
 * Lends SQLite connections to callers and takes them back, opening new ones up to a limit. A
 * request first wins a place under the mutex, then probes the idle connection or opens a new one
 * outside it, and the lent handle's destructor returns the connection. m_open counts idle, lent
 * and just reserved places alike, so each path that gives a place up must lower it. Closing waits
 * for that count to reach zero, after which the pool can be opened again.
 */
#include "db/pool.hpp"

#include <algorithm>

namespace quorbel::db {

namespace {

// A connection that served a moment ago is taken as still usable; one that sat
// idle longer is probed before it is lent.
constexpr auto kProbeAfterIdle = std::chrono::seconds(1);

AppError closed_pool_error()
{
    return AppError::from_db_error({ .description = "attempted to acquire a connection on a closed pool",
                                     .debug = "PoolClosed",
                                     .cause = DatabaseFailure::Cause::Closed });
}

} // namespace

AppError timed_out_error()
{
    return AppError::from_db_error(
        { .description = "pool timed out while waiting for an open connection", .debug = "PoolTimedOut" });
}

PooledConnection::PooledConnection(std::shared_ptr<Pool> pool, std::unique_ptr<Connection> connection)
    : m_pool(std::move(pool))
    , m_connection(std::move(connection))
{
}

PooledConnection::~PooledConnection()
{
    // A moved-from handle holds two null pointers, so a connection goes back once however often
    // its handle was moved.
    if (m_pool && m_connection)
        m_pool->give_back(std::move(m_connection));
}

Pool::Pool(std::filesystem::path database_path, PoolSettings settings)
    : m_database_path(std::move(database_path))
    , m_settings(settings)
{
}

// The pool has to be owned by a shared_ptr, because lending calls shared_from_this. No lock is
// taken here since no other thread knows the pool yet.
std::expected<std::shared_ptr<Pool>, DatabaseFailure> Pool::create(std::filesystem::path database_path,
                                                                   PoolSettings settings)
{
    auto pool = std::make_shared<Pool>(std::move(database_path), settings);
    auto first = pool->open_connection();
    if (!first)
        return std::unexpected(std::move(first).error());
    pool->m_open = 1;
    pool->m_idle.push_back({ std::move(*first), std::chrono::steady_clock::now() });
    return pool;
}

// Reads no field that the mutex guards, so callers run it unlocked and a slow open delays nobody
// else.
std::expected<std::unique_ptr<Connection>, DatabaseFailure> Pool::open_connection() const
{
    auto opened = Connection::open(m_database_path, m_changes, m_alarm);
    if (opened) {
        (*opened)->limit_statement_time(m_settings.statement_time_limit);
        (*opened)->watch_log_folds(m_database_path);
    }
    return opened;
}

bool Pool::is_stale(IdleConnection const& idle, std::chrono::steady_clock::time_point now) const
{
    return now - idle.since > m_settings.idle_timeout || now - idle.connection->opened_at() > m_settings.max_lifetime;
}

std::optional<Pool::Reserved> Pool::take_idle_locked()
{
    auto const now = std::chrono::steady_clock::now();
    // Takes the most recently returned connection first. With the default limits, one idle for 0.4
    // s is lent as it is, one idle for 5 s is probed, and one idle for 11 minutes is closed and
    // its place freed.
    while (!m_idle.empty()) {
        auto idle = std::move(m_idle.back());
        m_idle.pop_back();
        if (!is_stale(idle, now))
            return Reserved { .connection = std::move(idle.connection),
                              .needs_probe = now - idle.since >= kProbeAfterIdle };
        --m_open;
    }
    return std::nullopt;
}

bool Pool::can_serve_locked() const { return !m_idle.empty() || m_open < m_settings.max_connections; }

// The mutex must be held: the queue points to objects on the stacks of waiting threads, which
// remove them under the same mutex.
void Pool::wake_first_locked()
{
    if (!m_waiting.empty())
        m_waiting.front()->turn.notify_one();
}

Result<PooledConnection> Pool::acquire()
{
    auto lent = TRY(lend());
    // Writes that do not queue (settings, migrations) are stopped here.
    if (refuses_writes())
        TRY(lent->refuse_writes());
    return lent;
}

Result<PooledConnection> Pool::lend()
{
    // A connection that fails its probe loses its place, and the caller queues anew with a fresh
    // deadline.
    while (true) {
        auto reserved = TRY(reserve());
        if (!reserved.connection)
            return open_reserved();
        // The probe runs outside the lock, so it holds up no other caller.
        if (!reserved.needs_probe || reserved.connection->is_usable())
            return PooledConnection(shared_from_this(), std::move(reserved.connection));
        discard(std::move(reserved.connection));
    }
}

Result<Pool::Reserved> Pool::reserve()
{
    std::unique_lock lock(m_mutex);
    if (m_closed)
        return std::unexpected(closed_pool_error());
    // Waking only the first in line keeps the order without waking every
    // waiter each time a connection comes back.
    if (!m_waiting.empty() || !can_serve_locked()) {
        Waiter waiter;
        m_waiting.push_back(&waiter);
        auto const deadline = std::chrono::steady_clock::now() + m_settings.acquire_timeout;
        bool const served = waiter.turn.wait_until(
            lock, deadline, [&] { return m_closed || (m_waiting.front() == &waiter && can_serve_locked()); });
        // Must happen on every outcome, before the waiter's stack object goes away.
        std::erase(m_waiting, &waiter);
        if (m_closed)
            return std::unexpected(closed_pool_error());
        if (!served) {
            // The caller giving up may have headed the line, so the new first is woken to test the
            // condition for itself.
            wake_first_locked();
            return std::unexpected(timed_out_error());
        }
    }
    auto idle = take_idle_locked();
    // Stale connections dropped just above have already lowered the count, so the limit holds:
    // with 5 of 5 open and one stale idle, it falls to 4 and returns to 5.
    if (!idle)
        ++m_open;
    // Several places may be free at once, so each caller served passes the wake-up on.
    wake_first_locked();
    return idle ? std::move(*idle) : Reserved {};
}

Result<PooledConnection> Pool::open_reserved()
{
    auto opened = open_connection();
    if (!opened) {
        discard(nullptr);
        // A file that went bad under the running program shows first here
        // when every open connection still holds the pages it read before.
        if (is_damage(opened.error().code))
            m_alarm->raise(opened.error().description);
        return std::unexpected(AppError::from_db_error(std::move(opened).error()));
    }
    return PooledConnection(shared_from_this(), std::move(*opened));
}

// Gives a reserved place back empty; a close may be waiting for it.
void Pool::discard(std::unique_ptr<Connection> connection)
{
    // Closed before the count drops, so that close() cannot return while this connection still has
    // the file open, and before locking, so that closing holds up no one.
    connection.reset();
    std::lock_guard lock(m_mutex);
    --m_open;
    m_returned.notify_all();
    wake_first_locked();
}

void Pool::give_back(std::unique_ptr<Connection> connection)
{
    std::lock_guard lock(m_mutex);
    if (m_closed) {
        connection.reset();
        --m_open;
        m_returned.notify_all();
        return;
    }
    m_idle.push_back({ std::move(connection), std::chrono::steady_clock::now() });
    wake_first_locked();
}

void Pool::close()
{
    std::unique_lock lock(m_mutex);
    m_closed = true;
    m_open -= m_idle.size();
    m_idle.clear();
    for (auto* waiter : m_waiting)
        waiter->turn.notify_one();
    // Only lent or reserved places remain counted: 5 open with 2 idle leaves 3 to wait for. There
    // is no time limit, so a thread that still holds a connection itself would wait forever.
    m_returned.wait(lock, [&] { return m_open == 0; });
}

void Pool::close_idle_but_last()
{
    // Declared before the lock, hence destroyed after it is released: the connections close
    // outside the mutex.
    std::vector<IdleConnection> closing;
    std::lock_guard lock(m_mutex);
    if (m_idle.size() < 2)
        return;
    closing.assign(std::make_move_iterator(m_idle.begin()), std::make_move_iterator(m_idle.end() - 1));
    m_idle.erase(m_idle.begin(), m_idle.end() - 1);
    m_open -= closing.size();
    m_returned.notify_all();
}

std::expected<void, DatabaseFailure> Pool::reopen()
{
    auto first = open_connection();
    if (!first)
        return std::unexpected(std::move(first).error());
    std::lock_guard lock(m_mutex);
    // On a pool that is still open this succeeds without effect, and the connection just opened is
    // dropped.
    if (!m_closed)
        return {};
    m_alarm->reset();
    m_closed = false;
    ++m_open;
    m_idle.push_back({ std::move(*first), std::chrono::steady_clock::now() });
    m_changes->report_everything();
    return {};
}

std::shared_ptr<ChangeCounters::Counter const> Pool::watch_changes(std::vector<std::string> tables)
{
    return m_changes->watch(std::move(tables));
}

bool Pool::is_closed() const
{
    std::lock_guard lock(m_mutex);
    return m_closed;
}

} // namespace quorbel::db
