/*
 * Runs one worker thread that waits for a list of makings and writes their texts in small steps
 * through the pool. `make` and `stop` only change shared state under `m_mutex` and signal
 * `m_changed`; the worker looks at that state between steps, so a step under way ends before a
 * newer request or a halt takes effect. The mutex is never held during database work, which keeps
 * `make` and `progress` from waiting on a step.
 */
#include "db/list_search_making.hpp"

#include "db/list_search_index.hpp"
#include "db/pool.hpp"
#include "ground/logging.hpp"

#include <algorithm>
#include <chrono>

namespace quorbel::db {

namespace {

constexpr std::string_view kTarget = "quorbel_lib::db::list_search_making";

// The rows a step writes: a write waiting behind one waits a fraction of a
// second, while a whole file takes a few hundred steps.
constexpr std::int64_t kRowsAStep = 500;

// The pause after a try failed (a long write held the queue past its
// time-out) before the next, and how many tries a step gets.
constexpr auto kRetryPause = std::chrono::seconds(1);
constexpr int kTries = 5;

// Runs `attempt` until it succeeds, `kTries` times at most, while
// `go_on_after` (which waits between tries) says so.
template <class Attempt, class GoOn>
auto tried(Attempt const& attempt, GoOn const& go_on_after) -> decltype(attempt())
{
    auto result = attempt();
    // `tries` starts at 1 for the attempt above, so five failures mean four pauses: the limit is
    // tested before `go_on_after`, and the last failure returns without waiting.
    for (int tries = 1; !result && tries < kTries && go_on_after(result.error()); ++tries)
        result = attempt();
    return result;
}

} // namespace

ListSearchMaking::ListSearchMaking(std::shared_ptr<Pool> pool)
    : m_pool(std::move(pool))
    , m_thread([this](std::stop_token const& stop) { run(stop); })
{
}

ListSearchMaking::~ListSearchMaking()
{
    m_thread.request_stop();
    m_thread.join();
}

void ListSearchMaking::make(std::vector<TextsMaking> makings)
{
    std::scoped_lock const lock(m_mutex);
    m_asked = std::move(makings);
    m_changed.notify_all();
}

void ListSearchMaking::stop()
{
    std::unique_lock lock(m_mutex);
    // Withdrawn before the wait, or the worker would take it up next. `m_halted` stays set until
    // `m_working` falls, so the worker cannot miss it.
    m_asked.reset();
    m_halted = true;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return !m_working; });
    m_halted = false;
}

MakingProgress ListSearchMaking::progress() const
{
    std::scoped_lock const lock(m_mutex);
    // Rows written meanwhile by other writes are not counted beforehand.
    auto progress = m_progress;
    progress.made = std::min(progress.made, progress.rows);
    return progress;
}

void ListSearchMaking::wait_until_idle() const
{
    std::unique_lock lock(m_mutex);
    // Both are needed: after `make`, `m_working` stays false until the thread wakes.
    m_changed.wait(lock, [this] { return !m_working && !m_asked; });
}

void ListSearchMaking::run(std::stop_token const& stop)
{
    while (true) {
        std::unique_lock lock(m_mutex);
        if (!m_changed.wait(lock, stop, [this] { return m_asked.has_value(); }))
            return;
        auto makings = std::move(*m_asked);
        // A moved-from optional still holds a value; without the reset `overtaken` would end this
        // making at once.
        m_asked.reset();
        m_working = true;
        m_progress = { .made = 0, .rows = 0, .running = !makings.empty() };
        lock.unlock();
        make_all(makings, stop);
        lock.lock();
        m_working = false;
        m_progress.running = false;
        m_changed.notify_all();
    }
}

void ListSearchMaking::make_all(std::vector<TextsMaking>& makings, std::stop_token const& stop)
{
    // Counts every list before the first step, so that `rows` does not grow while texts are made;
    // a failed count adds 0.
    for (auto const& making : makings) {
        if (overtaken(stop))
            return;
        auto const rows = rows_of(*m_pool, *making.list);
        add_rows(rows.value_or(0));
    }
    for (auto& making : makings)
        if (!make_texts(making, stop))
            return;
}

bool ListSearchMaking::make_texts(TextsMaking& making, std::stop_token const& stop)
{
    auto const retry = [&](AppError const& error) { return wait_to_retry(error, stop); };
    while (!overtaken(stop)) {
        auto const written = tried([&] { return make_next_texts(*m_pool, making, kRowsAStep); }, retry);
        // Asked before the error is looked at, so a failure cut short by a newer making is not
        // logged.
        if (overtaken(stop))
            return false;
        if (!written) {
            logging::error(kTarget,
                           "Failed to make the search texts of " + std::string(making.list->index.name) + ": "
                               + written.error().description());
            // Gives up this list only; the next one still gets its turn.
            return true;
        }
        if (*written == 0)
            return true;
        add_made(*written);
    }
    return false;
}

bool ListSearchMaking::overtaken(std::stop_token const& stop) const
{
    std::scoped_lock const lock(m_mutex);
    return stop.stop_requested() || m_halted || m_asked.has_value();
}

void ListSearchMaking::add_rows(std::int64_t rows)
{
    std::scoped_lock const lock(m_mutex);
    m_progress.rows += rows;
}

void ListSearchMaking::add_made(std::int64_t rows)
{
    std::scoped_lock const lock(m_mutex);
    m_progress.made += rows;
}

bool ListSearchMaking::wait_to_retry(AppError const& error, std::stop_token const& stop)
{
    if (m_pool->is_closed() || m_pool->refuses_writes())
        return false;
    logging::warn(kTarget, "A step of the search texts failed, tried again: " + error.description());
    std::unique_lock lock(m_mutex);
    // `wait_for` answers the predicate, which is false on a time-out and on a stop request alike,
    // hence the second test.
    return !m_changed.wait_for(lock, stop, kRetryPause, [this] { return m_halted || m_asked.has_value(); })
        && !stop.stop_requested();
}

} // namespace quorbel::db
