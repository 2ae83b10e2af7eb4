#pragma once

#include "ground/errors.hpp"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

// The making of the kept lists' texts (db/list_search_index.hpp) on a
// thread of its own, so that opening a file and changing the desktop
// language answer at once, and the lists answer meanwhile through their
// plain statements.
namespace quorbel::db {

class Pool;
struct TextsMaking;

// How far the making has come, over every list it makes.
struct MakingProgress {
    std::int64_t made {};
    std::int64_t rows {};
    bool running {};
};

class ListSearchMaking {
public:
    explicit ListSearchMaking(std::shared_ptr<Pool> pool);
    // Stops the making and waits for the step under way.
    ~ListSearchMaking();
    ListSearchMaking(ListSearchMaking const&) = delete;
    ListSearchMaking& operator=(ListSearchMaking const&) = delete;

    // Makes the texts of the lists whose making `makings` began
    // (`begin_making`); a making under way is left unfinished, as the new
    // one begins again whatever it had not made. Returns at once.
    void make(std::vector<TextsMaking> makings);
    // Leaves the making under way unfinished and waits for its step: no
    // list it had not finished is stamped, and the next opening makes it.
    void stop();
    MakingProgress progress() const;
    // Waits until no making is under way or asked for.
    void wait_until_idle() const;

private:
    void run(std::stop_token const& stop);
    void make_all(std::vector<TextsMaking>& makings, std::stop_token const& stop);
    // Answers whether the making goes on with the next list: not when it was
    // overtaken or stopped.
    bool make_texts(TextsMaking& making, std::stop_token const& stop);
    bool overtaken(std::stop_token const& stop) const;
    void add_rows(std::int64_t rows);
    void add_made(std::int64_t rows);
    // After a failed try: waits a while before the next one, false when the
    // making is to end instead.
    bool wait_to_retry(AppError const& error, std::stop_token const& stop);

    std::shared_ptr<Pool> m_pool;
    mutable std::mutex m_mutex;
    mutable std::condition_variable_any m_changed;
    std::optional<std::vector<TextsMaking>> m_asked;
    bool m_working { false };
    // Set while `stop` waits for the making under way.
    bool m_halted { false };
    MakingProgress m_progress;
    std::jthread m_thread;
};

} // namespace quorbel::db
