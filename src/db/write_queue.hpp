#pragma once

#include "db/sqlite_connection.hpp"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string_view>
#include <vector>

namespace quorbel::db {

class Pool;

// One caller's write, handed to whichever thread commits it. It lives on the
// caller's stack, and the caller waits until the queue has settled it.
class WriteJob {
public:
    // Runs the caller's work inside the group's transaction; answers whether
    // it succeeded. Never throws: a thrown exception is kept for the caller.
    virtual bool run(Connection& transaction) noexcept = 0;
    // The work did not reach the file, or never ran: its caller gets `error`.
    virtual void fail(AppError const& error) noexcept = 0;

protected:
    WriteJob() = default;
    ~WriteJob() = default;
    WriteJob(WriteJob const&) = delete;
    WriteJob& operator=(WriteJob const&) = delete;

private:
    friend class WriteQueue;
    std::condition_variable m_turn;
    // In a group from now on: it no longer times out.
    bool m_taken { false };
    bool m_settled { false };
};

// Group commit. Each durable commit costs the disk a sync, and SQLite lets
// one writer in at a time, so writers that queue up behind each other would
// each wait for every sync before theirs. Instead, the first writer in line
// leads: it runs every write waiting at that moment in one transaction, each
// inside its own savepoint, and commits them with one sync. No caller hears
// of its write before that commit; a write that fails is rolled back to its
// savepoint and only its caller hears of it. A lone writer leads at once.
class WriteQueue {
public:
    // Blocks until `job` is settled: committed, or failed through `fail`.
    // A job not taken into a group within the pool's time-out never runs.
    void submit(Pool& pool, WriteJob& job);

    // The transaction this thread is running jobs of `pool` in, if any: a
    // write started from inside a job joins it.
    static Connection* joined_transaction(Pool const& pool);

    // The writers in line for the next group.
    std::size_t waiting() const;

private:
    bool may_lead_locked(WriteJob const& job) const;
    void lead(Pool& pool, WriteJob& own, std::unique_lock<std::mutex>& lock);
    void settle_locked(std::vector<WriteJob*> const& jobs);
    void give_up_locked(WriteJob& job, AppError const& error);
    void wake_next_leader_locked();

    mutable std::mutex m_mutex;
    std::deque<WriteJob*> m_waiting;
    bool m_leading { false };
};

// A savepoint around one piece of work inside an open transaction; closing it
// keeps the work or rolls back only what it wrote. A write joined into a job
// uses a name of its own, so rolling the job back to its savepoint also
// undoes whatever a joined write left open.
inline constexpr std::string_view kJoinedWriteSavepoint = "joined_write";
enum class KeepWork { Yes, No };
Result<void> open_savepoint(Connection& transaction, std::string_view name);
Result<void> close_savepoint(Connection& transaction, std::string_view name, KeepWork keep);

} // namespace quorbel::db
