#include "db/write_queue.hpp"

#include "db/list_search_index.hpp"
#include "db/pool.hpp"

#include <algorithm>

namespace quorbel::db {

namespace {

constexpr std::string_view kJobSavepoint = "write_job";

struct JoinedTransaction {
    Pool const* pool { nullptr };
    Connection* transaction { nullptr };
};

thread_local JoinedTransaction t_joined;

// Marks this thread as running jobs of `pool` in `transaction` while it lives.
class JoinScope {
public:
    JoinScope(Pool const& pool, Connection& transaction)
        : m_previous(t_joined)
    {
        t_joined = { .pool = &pool, .transaction = &transaction };
    }
    ~JoinScope() { t_joined = m_previous; }
    JoinScope(JoinScope const&) = delete;
    JoinScope& operator=(JoinScope const&) = delete;

private:
    JoinedTransaction m_previous;
};

AppError transaction_lost_error()
{
    return AppError::from_db_error(
        { .description = "the write transaction ended before its commit", .debug = "TransactionLost" });
}

// Taking SQLite's write lock at the start means no other writer slips in
// between a job's checks and its writes.
Result<PooledConnection> begin_write(Pool& pool)
{
    auto connection = TRY(pool.acquire());
    TRY(connection->begin_immediate());
    return connection;
}

// The writes of `kept` are gone: their callers hear of `error` instead.
void abandon_group(Connection& transaction, std::vector<WriteJob*> const& kept, AppError const& error)
{
    if (transaction.in_transaction())
        (void)transaction.rollback();
    for (auto* job : kept)
        job->fail(error);
}

// Adds `job` to `kept` when its work succeeded. Fails when the transaction
// can no longer hold the group's writes.
Result<void> run_in_savepoint(Pool const& pool, Connection& transaction, WriteJob& job, std::vector<WriteJob*>& kept)
{
    // Damage met by an earlier job of the group, or by any statement since
    // the group began: nothing more is written, not even what came before.
    if (pool.refuses_writes()) {
        job.fail(damaged_file_error());
        return std::unexpected(damaged_file_error());
    }
    if (auto opened = open_savepoint(transaction, kJobSavepoint); !opened) {
        job.fail(opened.error());
        return opened;
    }
    bool succeeded = job.run(transaction);
    if (succeeded) {
        if (auto rewritten = rewrite_changed_texts(transaction); !rewritten) {
            job.fail(rewritten.error());
            succeeded = false;
        }
    }
    if (succeeded)
        kept.push_back(&job);
    // After some failures (disk full, I/O error, out of memory, a busy lock)
    // SQLite rolls the whole transaction back on its own: every write of the
    // group so far is gone, and a next job would run without a transaction.
    if (!transaction.in_transaction())
        return std::unexpected(transaction_lost_error());
    return close_savepoint(transaction, kJobSavepoint, succeeded ? KeepWork::Yes : KeepWork::No);
}

// Runs `group` in the open transaction and commits what succeeded. Answers
// how many jobs ran: those behind a lost transaction are left for later.
std::size_t run_group(Pool const& pool, Connection& transaction, std::vector<WriteJob*> const& group)
{
    JoinScope const joined(pool, transaction);
    std::vector<WriteJob*> kept;
    for (std::size_t next = 0; next < group.size(); ++next) {
        if (auto ran = run_in_savepoint(pool, transaction, *group[next], kept); !ran) {
            abandon_group(transaction, kept, ran.error());
            return next + 1;
        }
    }
    // A savepoint rolled back still leaves its pages to be written: with
    // nothing kept, the group ends without a commit and its sync.
    if (pool.refuses_writes())
        abandon_group(transaction, kept, damaged_file_error());
    else if (kept.empty())
        (void)transaction.rollback();
    else if (auto committed = transaction.commit(); !committed)
        abandon_group(transaction, kept, committed.error());
    return group.size();
}

} // namespace

Result<void> open_savepoint(Connection& transaction, std::string_view name) { return transaction.open_savepoint(name); }

Result<void> close_savepoint(Connection& transaction, std::string_view name, KeepWork keep)
{
    if (keep == KeepWork::No)
        TRY(transaction.rollback_to_savepoint(name));
    return transaction.release_savepoint(name);
}

void WriteQueue::submit(Pool& pool, WriteJob& job)
{
    auto const deadline = std::chrono::steady_clock::now() + pool.acquire_timeout();
    std::unique_lock lock(m_mutex);
    m_waiting.push_back(&job);
    while (!job.m_settled) {
        if (may_lead_locked(job))
            lead(pool, job, lock);
        else if (job.m_taken)
            job.m_turn.wait(lock);
        else if (job.m_turn.wait_until(lock, deadline) == std::cv_status::timeout && !job.m_taken
                 && !may_lead_locked(job))
            give_up_locked(job, timed_out_error());
    }
}

Connection* WriteQueue::joined_transaction(Pool const& pool)
{
    return t_joined.pool == &pool ? t_joined.transaction : nullptr;
}

std::size_t WriteQueue::waiting() const
{
    std::lock_guard lock(m_mutex);
    return m_waiting.size();
}

bool WriteQueue::may_lead_locked(WriteJob const& job) const
{
    return !m_leading && !m_waiting.empty() && m_waiting.front() == &job;
}

// `own` is first in line, so the group always runs it.
void WriteQueue::lead(Pool& pool, WriteJob& own, std::unique_lock<std::mutex>& lock)
{
    m_leading = true;
    lock.unlock();
    std::vector<WriteJob*> group;
    std::size_t ran = 0;
    {
        auto transaction = begin_write(pool);
        lock.lock();
        if (!transaction) {
            // Only this writer's attempt failed; the next in line makes its own.
            std::erase(m_waiting, &own);
            own.fail(transaction.error());
            settle_locked({ &own });
            return;
        }
        group.assign(m_waiting.begin(), m_waiting.end());
        m_waiting.clear();
        for (auto* job : group)
            job->m_taken = true;
        lock.unlock();
        ran = run_group(pool, **transaction, group);
    }
    lock.lock();
    m_waiting.insert(m_waiting.begin(), group.begin() + static_cast<std::ptrdiff_t>(ran), group.end());
    group.resize(ran);
    settle_locked(group);
}

// Called with the lock held, so no caller can see its job settled, return and
// destroy it before it has been woken.
void WriteQueue::settle_locked(std::vector<WriteJob*> const& jobs)
{
    for (auto* job : jobs) {
        job->m_settled = true;
        job->m_turn.notify_one();
    }
    m_leading = false;
    wake_next_leader_locked();
}

void WriteQueue::give_up_locked(WriteJob& job, AppError const& error)
{
    std::erase(m_waiting, &job);
    job.fail(error);
    job.m_settled = true;
}

void WriteQueue::wake_next_leader_locked()
{
    if (!m_leading && !m_waiting.empty())
        m_waiting.front()->m_turn.notify_one();
}

} // namespace quorbel::db
