/*
 * Checks how concurrent writes share transactions on one SQLite file, and how reads are held to a
 * time or step limit. A write goes through with_write_transaction; those that queue behind a
 * running write are carried out as a group, and the tests pin which of them survive when one is
 * refused, throws, breaks the commit or loses the transaction. HeldGroup makes such a group
 * predictable by blocking the first write until the others stand in line. Results are read back
 * through separate connections, which see only what was committed. Settings must be changed before
 * the pool is first used.
 */
#include "db/pool.hpp"
#include "support/test_database.hpp"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <future>
#include <stdexcept>
#include <thread>

namespace quorbel {
namespace {

using namespace std::chrono_literals;

// The name column is UNIQUE, so inserting a name twice is the way these tests make a statement
// fail.
Result<void> insert_note(db::WriteTransaction& transaction, std::string const& name)
{
    TRY(transaction.execute("INSERT INTO notes (name) VALUES (?)", name));
    return {};
}

// A file of its own with a pool on it, in write-ahead-log mode as the
// program's database is.
class WriteTransactionTest : public ::testing::Test {
protected:
    // Prepares the file through a connection of its own, which is closed again before the pool
    // opens one.
    WriteTransactionTest()
    {
        SQLite::Database file(path().string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // WAL mode is stored in the file, so later connections find it set, and it lets them read
        // while a write is under way. The deferred foreign key is checked at commit instead of at
        // the statement, which gives the tests a commit that fails after its statements succeeded.
        file.exec("PRAGMA journal_mode = WAL;"
                  "CREATE TABLE notes (name TEXT NOT NULL UNIQUE);"
                  "CREATE TABLE parents (id INTEGER PRIMARY KEY);"
                  "CREATE TABLE children (parent_id INTEGER REFERENCES parents (id) DEFERRABLE INITIALLY DEFERRED);");
    }

    // Closes the pool while the temporary directory still exists. A test that never asked for the
    // pool has none to close.
    ~WriteTransactionTest() override
    {
        if (m_pool)
            m_pool->close();
    }

    std::filesystem::path path() const { return m_temp.path() / "writes.db"; }

    // Creates the pool on the first call, from m_settings as they stand then. A test that needs
    // other limits must set them before calling this or building a HeldGroup; later changes have
    // no effect.
    db::Pool& pool()
    {
        if (!m_pool)
            m_pool = *db::Pool::create(path(), m_settings);
        return *m_pool;
    }

    // What is committed, read through a connection outside the pool.
    std::vector<std::string> committed_notes() const
    {
        // Opened anew for each call, so it reads the latest committed state and never an open
        // transaction. Names come back in alphabetical order, not in the order they were written.
        SQLite::Database file(path().string(), SQLite::OPEN_READONLY);
        SQLite::Statement select(file, "SELECT name FROM notes ORDER BY name");
        std::vector<std::string> names;
        while (select.executeStep())
            names.push_back(select.getColumn(0).getString());
        return names;
    }

    int committed_children() const
    {
        SQLite::Database file(path().string(), SQLite::OPEN_READONLY);
        return file.execAndGet("SELECT count(*) FROM children").getInt();
    }

    // Declared first so that it is destroyed last, after the pool that has the file open.
    testing::TempDir m_temp;
    db::PoolSettings m_settings;
    std::shared_ptr<db::Pool> m_pool;
};

// Keeps the write queue's leader inside a write until opened, so that the
// writes started meanwhile stand in line and run as the next group, in the
// order they were started.
class HeldGroup {
public:
    // Returns only once the blocking write is running. Without that wait a write queued next could
    // get ahead of it and run alone instead of in the group.
    explicit HeldGroup(db::Pool& pool)
        : m_pool(pool)
    {
        std::promise<void> running;
        // The future is taken on the constructing thread and moved into the task, because a
        // promise gives out its future only once.
        m_holder = std::async(std::launch::async, [&, opened = m_opened.get_future()] {
            // The blocking write inserts nothing, so it adds no rows to what the tests count.
            return db::with_write_transaction(m_pool, [&](db::WriteTransaction&) -> Result<void> {
                running.set_value();
                opened.wait();
                return {};
            });
        });
        running.get_future().wait();
    }

    // Covers a test that leaves before releasing. The destructor of a future from std::async waits
    // for its task, which would wait for ever on a promise not yet fulfilled. After release() the
    // future is no longer valid, so the promise is not set twice.
    ~HeldGroup()
    {
        if (m_holder.valid())
            release();
    }

    // Starts the work on its own thread and returns only when the queue's count has changed, which
    // makes the order of the calls the order in line. Call it before release(): the loop relies on
    // the new writer having to wait. The work is copied into the task, but what it captured by
    // reference must outlive it. Take the result after release(), since the work cannot finish
    // before.
    template <class F>
    auto queue(F work) -> std::future<decltype(work(std::declval<db::WriteTransaction&>()))>
    {
        auto const before = m_pool.write_queue().waiting();
        auto writer = std::async(std::launch::async, [this, work] { return db::with_write_transaction(m_pool, work); });
        while (m_pool.write_queue().waiting() == before)
            std::this_thread::sleep_for(1ms);
        return writer;
    }

    // Lets the blocking write end and waits until it has, checking that it succeeded. Call it
    // once; the writes in line may still be running when it returns.
    void release()
    {
        m_opened.set_value();
        EXPECT_TRUE(m_holder.get());
    }

private:
    db::Pool& m_pool;
    std::promise<void> m_opened;
    std::future<Result<void>> m_holder;
};

// Each thread writes and at once looks for its row through a separate connection, so a write that
// returned before its commit would be counted as unseen.
TEST_F(WriteTransactionTest, ConcurrentWritersAreAllCommittedAndVisibleWhenTheyReturn)
{
    constexpr int kWriters = 16;
    constexpr int kWritesEach = 25;
    // The threads only count. The expectations run on the test's own thread once the writers are
    // joined.
    std::atomic<int> unseen { 0 };
    std::atomic<int> failed { 0 };
    auto& shared = pool();
    std::vector<std::thread> writers;
    for (int writer = 0; writer < kWriters; ++writer) {
        writers.emplace_back([&, writer] {
            SQLite::Database reader(path().string(), SQLite::OPEN_READONLY);
            for (int write = 0; write < kWritesEach; ++write) {
                // Writer and write number together make each name unique, such as 3-7, so no
                // insert can fail on the UNIQUE column.
                auto const name = std::to_string(writer) + "-" + std::to_string(write);
                auto const written = db::with_write_transaction(
                    shared, [&](db::WriteTransaction& transaction) { return insert_note(transaction, name); });
                if (!written)
                    ++failed;
                SQLite::Statement seen(reader, "SELECT count(*) FROM notes WHERE name = ?");
                seen.bind(1, name);
                if (!seen.executeStep() || seen.getColumn(0).getInt() != 1)
                    ++unseen;
            }
        });
    }
    for (auto& writer : writers)
        writer.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(unseen, 0);
    // 16 writers with 25 writes each leave 400 rows.
    EXPECT_EQ(committed_notes().size(), std::size_t { kWriters * kWritesEach });
}

TEST_F(WriteTransactionTest, WriteThatFailsInAGroupIsRolledBackAloneAndOnlyItsCallerHearsOfIt)
{
    HeldGroup held(pool());
    // Must be first in line: the third write fails because it inserts the same name again.
    auto kept_first = held.queue([](db::WriteTransaction& transaction) { return insert_note(transaction, "a"); });
    auto refused_write = held.queue([](db::WriteTransaction& transaction) -> Result<void> {
        TRY(insert_note(transaction, "refused"));
        return refused("Quantità non disponibile");
    });
    // The first insert succeeds and the second breaks the UNIQUE rule, so the row named partial
    // must be undone along with the failure. It also shows that a write sees the uncommitted rows
    // of those before it in the group.
    auto failed_statement = held.queue([](db::WriteTransaction& transaction) -> Result<void> {
        TRY(insert_note(transaction, "partial"));
        return insert_note(transaction, "a");
    });
    auto thrown = held.queue([](db::WriteTransaction& transaction) -> Result<void> {
        TRY(insert_note(transaction, "thrown"));
        throw std::runtime_error("broken work");
    });
    auto kept_last = held.queue([](db::WriteTransaction& transaction) { return insert_note(transaction, "z"); });
    held.release();

    EXPECT_TRUE(kept_first.get());
    auto const refusal = refused_write.get();
    ASSERT_FALSE(refusal);
    EXPECT_EQ(refusal.error().payload(), "Quantità non disponibile");
    auto const failure = failed_statement.get();
    ASSERT_FALSE(failure);
    EXPECT_EQ(failure.error().kind(), AppError::Kind::Database);
    // The exception comes out of the future of the write that threw it, and the writes beside it
    // are not disturbed: the last one still commits.
    EXPECT_THROW(thrown.get(), std::runtime_error);
    EXPECT_TRUE(kept_last.get());
    EXPECT_EQ(committed_notes(), (std::vector<std::string> { "a", "z" }));
}

TEST_F(WriteTransactionTest, GroupWhoseWritesAllFailedCommitsNothing)
{
    SQLite::Database observer(path().string(), SQLite::OPEN_READONLY);
    auto const commits_seen = [&] { return observer.execAndGet("PRAGMA data_version").getInt64(); };
    auto const before = commits_seen();
    auto const failed = db::with_write_transaction(pool(), [](db::WriteTransaction& transaction) -> Result<void> {
        TRY(insert_note(transaction, "refused"));
        return refused("no");
    });
    EXPECT_FALSE(failed);
    EXPECT_EQ(commits_seen(), before);
}

// Three writes share one commit. The two notes are inserted without error, yet their callers must
// be told of the failure as well, because their rows went with the commit.
TEST_F(WriteTransactionTest, FailedCommitFailsEveryWriteOfItsGroupAndLeavesNothing)
{
    HeldGroup held(pool());
    auto before = held.queue([](db::WriteTransaction& transaction) { return insert_note(transaction, "before"); });
    // Accepted by its statement; only the commit finds the parent missing.
    auto orphan = held.queue([](db::WriteTransaction& transaction) -> Result<void> {
        // No parent 7 exists. The deferred key lets the statement pass and makes the commit fail.
        TRY(transaction.execute("INSERT INTO children (parent_id) VALUES (7)"));
        return {};
    });
    auto after = held.queue([](db::WriteTransaction& transaction) { return insert_note(transaction, "after"); });
    held.release();

    for (auto* writer : { &before, &orphan, &after }) {
        auto const result = writer->get();
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind(), AppError::Kind::Database);
    }
    EXPECT_TRUE(committed_notes().empty());
    EXPECT_EQ(committed_children(), 0);

    // The connection was not left inside the failed transaction.
    EXPECT_TRUE(db::with_write_transaction(
        pool(), [](db::WriteTransaction& transaction) { return insert_note(transaction, "later"); }));
    EXPECT_EQ(committed_notes(), (std::vector<std::string> { "later" }));
}

// The second write ends the shared transaction and still returns success. It and the one before it
// must be reported as lost, since their rows are gone, while the third has to get a fresh
// transaction instead of running outside of one.
TEST_F(WriteTransactionTest, WriteAfterWhichTheTransactionWasGoneFailsTheGroupSoFarAndTheNextRunInANewOne)
{
    HeldGroup held(pool());
    auto earlier = held.queue([](db::WriteTransaction& transaction) { return insert_note(transaction, "earlier"); });
    // Stands for SQLite rolling the transaction back on its own, as after a
    // full disk or an I/O error.
    auto ending = held.queue([](db::WriteTransaction& transaction) -> Result<void> {
        TRY(insert_note(transaction, "ending"));
        TRY(transaction.execute("ROLLBACK"));
        return {};
    });
    // Written on the writer's thread and read after next.get(), which waits for that thread, so it
    // needs no atomic.
    bool next_in_transaction = false;
    auto next = held.queue([&](db::WriteTransaction& transaction) {
        // Asked before the insert: without an open transaction the insert would commit by itself,
        // and the row alone would not show the difference.
        next_in_transaction = static_cast<db::Connection&>(transaction).in_transaction();
        return insert_note(transaction, "next");
    });
    held.release();

    for (auto* lost : { &earlier, &ending }) {
        auto const result = lost->get();
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().debug(), "Database(TransactionLost)");
    }
    EXPECT_TRUE(next.get());
    EXPECT_TRUE(next_in_transaction);
    EXPECT_EQ(committed_notes(), (std::vector<std::string> { "next" }));
}

// A call made from within a running write uses that write's transaction. If it stood in line
// instead, it would wait for the write it is part of.
TEST_F(WriteTransactionTest, WriteStartedInsideAnotherJoinsItsTransaction)
{
    std::string joined_refusal;
    auto const kept = db::with_write_transaction(pool(), [&](db::WriteTransaction& transaction) -> Result<void> {
        TRY(insert_note(transaction, "outer"));
        TRY(db::with_write_transaction(pool(),
                                       [](db::WriteTransaction& joined) { return insert_note(joined, "inner"); }));
        // The result is kept and not passed on with TRY, so the refusal undoes only the joined
        // write, and the outer one goes on to commit.
        auto const refused_inside = db::with_write_transaction(pool(),
                                                               [](db::WriteTransaction& joined) -> Result<void> {
                                                                   TRY(insert_note(joined, "refused"));
                                                                   return refused("no");
                                                               });
        joined_refusal = refused_inside ? "" : refused_inside.error().payload();
        return {};
    });
    EXPECT_TRUE(kept);
    EXPECT_EQ(joined_refusal, "no");
    EXPECT_EQ(committed_notes(), (std::vector<std::string> { "inner", "outer" }));

    // A joined write that succeeded goes when the write it joined fails.
    auto const failed = db::with_write_transaction(pool(), [&](db::WriteTransaction& transaction) -> Result<void> {
        TRY(insert_note(transaction, "second outer"));
        TRY(db::with_write_transaction(
            pool(), [](db::WriteTransaction& joined) { return insert_note(joined, "second inner"); }));
        // Refusing the outer write takes back the joined one too, although that had already
        // reported success, so the notes stay as they were.
        return refused("outer");
    });
    EXPECT_FALSE(failed);
    EXPECT_EQ(committed_notes(), (std::vector<std::string> { "inner", "outer" }));
}

TEST_F(WriteTransactionTest, WriterThatWaitsLongerThanThePoolTimeOutFailsWithoutRunning)
{
    // Set before the HeldGroup below creates the pool; later it would have no effect.
    m_settings.acquire_timeout = 200ms;
    HeldGroup held(pool());
    bool ran = false;
    // Runs on the test's own thread and blocks until the timeout, as the held write is not
    // released before it returns.
    auto const timed_out = db::with_write_transaction(pool(), [&](db::WriteTransaction& transaction) {
        ran = true;
        return insert_note(transaction, "late");
    });
    ASSERT_FALSE(timed_out);
    EXPECT_EQ(timed_out.error().debug(), "Database(PoolTimedOut)");
    EXPECT_FALSE(ran);
    // The writer that gave up has also left the line, so its work is not run once the held write
    // ends. The last check confirms this, finding only the later note.
    EXPECT_EQ(pool().write_queue().waiting(), 0U);
    held.release();

    EXPECT_TRUE(db::with_write_transaction(
        pool(), [](db::WriteTransaction& transaction) { return insert_note(transaction, "on time"); }));
    EXPECT_EQ(committed_notes(), (std::vector<std::string> { "on time" }));
}

// Counts to `last` the slow way: a statement that runs as long as asked.
std::string counting_to(std::int64_t last)
{
    // For 3 the recursion yields 1, 2 and 3 and the count is 3. The first row comes without a
    // test, so any value below 1 still counts 1.
    return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(last)
        + ") SELECT count(*) AS counted FROM n";
}

// The count, or the failure as the log tells it.
std::string count_on(db::Connection& connection, std::string const& sql)
{
    // Gives one text for either outcome, so a test can compare it with a number or with an error.
    // A query without a row would read as -1.
    auto const counted = connection.query_optional<std::int64_t>(
        sql, [](db::Row const& row) { return row.integer("counted"); });
    return counted ? std::to_string(counted->value_or(-1)) : counted.error().debug();
}

// A read that would run for ever is stopped with an error and its
// connection serves the next caller; a write, and a walk through the whole
// file, run as long as they take.
TEST_F(WriteTransactionTest, ARunawayReadIsInterruptedWhileWritesAndWholeFileWalksRunOn)
{
    m_settings.statement_time_limit = 20ms;
    // With a single connection, the one acquired further down must be the one whose read was
    // interrupted.
    m_settings.max_connections = 1;
    constexpr std::int64_t kLongCount = 3'000'000;
    {
        auto connection = pool().acquire();
        ASSERT_TRUE(connection);
        // A count to the largest 64-bit integer would not end in any useful time, so only the
        // limit can stop it. Code 9 is SQLite's SQLITE_INTERRUPT.
        EXPECT_EQ(count_on(**connection, counting_to(std::numeric_limits<std::int64_t>::max())),
                  "Database(SqliteError { code: 9, message: \"interrupted\" })");
        // Lifts the limit for as long as the object lives, so it needs a name: a temporary would
        // be gone before the next statement.
        db::Connection::WholeFileWalk const walk { **connection };
        EXPECT_EQ(count_on(**connection, counting_to(kLongCount)), std::to_string(kLongCount));
    }
    {
        auto const next = pool().acquire();
        ASSERT_TRUE(next);
        EXPECT_EQ(count_on(**next, counting_to(3)), "3");
        // A reader that takes each row slower than the limit still gets
        // them all: only the statement's own work between rows counts.
        int rows = 0;
        // Yields 2000, 4000, 6000 and 8000. With 40 ms spent on each row, the callbacks take 160
        // ms against a limit of 20 ms.
        auto const read = (*next)->for_each_row(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 8000) "
            "SELECT i FROM n WHERE i % 2000 = 0",
            [&](db::Row const&) {
                std::this_thread::sleep_for(40ms);
                ++rows;
            });
        EXPECT_TRUE(read) << read.error().description();
        EXPECT_EQ(rows, 4);
    }
    auto const written = db::with_write_transaction(pool(), [&](db::WriteTransaction& transaction) -> Result<void> {
        // The same long count inside a write runs to its end, and its result is stored as the text
        // 3000000.
        TRY(transaction.execute("INSERT INTO notes (name) SELECT counted FROM (" + counting_to(kLongCount) + ")"));
        return {};
    });
    ASSERT_TRUE(written) << written.error().description();
    EXPECT_EQ(committed_notes(), (std::vector<std::string> { std::to_string(kLongCount) }));
}

// A read given a number of steps ends with its answer when it needs fewer,
// and with none when they run out, without failing: the connection then
// reads on as before, the time limit alone holding it.
TEST_F(WriteTransactionTest, AReadHeldToItsStepsEndsWithoutAnAnswerWhenTheyRunOut)
{
    auto connection = pool().acquire();
    ASSERT_TRUE(connection);
    auto const counted = [&](std::int64_t last) {
        return (*connection)->query_optional<std::int64_t>(counting_to(last), [](db::Row const& row) {
            return row.integer("counted");
        });
    };
    // The answer is nested: the outer optional tells whether the read ended within its steps, the
    // inner one whether the query gave a row. An error would be a third outcome, kept apart from
    // running out.
    auto const within = (*connection)->within_steps(1'000'000, [&] { return counted(10); });
    ASSERT_TRUE(within) << within.error().description();
    EXPECT_EQ(*within, std::optional(std::optional<std::int64_t>(10)));
    // Ten million rows cannot be produced in a million steps. The result is still a success, only
    // with an empty outer optional.
    auto const ran_out = (*connection)->within_steps(1'000'000, [&] { return counted(10'000'000); });
    ASSERT_TRUE(ran_out) << ran_out.error().description();
    EXPECT_EQ(*ran_out, std::nullopt);
    // Takes more than a million steps itself, so it would come back without a count if the earlier
    // allowance still held.
    EXPECT_EQ(count_on(**connection, counting_to(1'000'000)), "1000000");
}

// A walk that must find so many rows stops well within its steps once the
// rows it found so far foretell that it would run out: the same steps let
// it end where it is not told what it must find, and where its rows are
// spread evenly.
TEST_F(WriteTransactionTest, AWalkStopsOnceItsFoundRowsForetellItWouldRunOutOfSteps)
{
    auto connection = pool().acquire();
    ASSERT_TRUE(connection);
    constexpr std::int64_t kRows = 200'000;
    // The condition goes through walk_found, and LIMIT 10 ends the walk at the tenth hit. The
    // result is the number of the last row found.
    auto const walk = [&](std::string const& found) {
        return (*connection)
            ->query_optional<std::int64_t>(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kRows)
                    + ") SELECT max(i) AS last FROM (SELECT i FROM n WHERE walk_found(" + found + ") LIMIT 10)",
                [](db::Row const& row) { return row.integer("last"); });
    };
    // Enough for the whole walk, which takes fewer than 50 steps a row.
    constexpr std::int64_t kSteps = 50 * kRows;
    // Only the rows from 199991 to 200000 match, so nothing is found until the very end of the
    // walk.
    auto const late = [&] { return walk("i > " + std::to_string(kRows - 10)); };
    auto const untold = (*connection)->within_steps(kSteps, late);
    ASSERT_TRUE(untold) << untold.error().description();
    EXPECT_EQ(*untold, std::optional(std::optional<std::int64_t>(kRows)));
    // The same walk and the same steps as before, but now told that ten rows must be found. It is
    // given up although it would have finished, as the call without the third argument has just
    // shown.
    auto const foretold = (*connection)->within_steps(kSteps, late, 10);
    ASSERT_TRUE(foretold) << foretold.error().description();
    EXPECT_EQ(*foretold, std::nullopt);
    // Matches one row in a thousand, so the tenth is row 10000. At fewer than 50 steps a row that
    // takes under 500,000 of the 10,000,000 steps, and the walk is allowed to finish.
    auto const spread = [&] { return walk("i % 1000 = 0"); };
    auto const evenly = (*connection)->within_steps(kSteps, spread, 10);
    ASSERT_TRUE(evenly) << evenly.error().description();
    EXPECT_EQ(*evenly, std::optional(std::optional<std::int64_t>(10'000)));
}

} // namespace
} // namespace quorbel
