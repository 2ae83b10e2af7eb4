#pragma once

#include "web/serving.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/thread_pool.hpp>

#include <cstddef>
#include <type_traits>

namespace quorbel::lan_server {

// Where the handlers that may wait on the database run: off the I/O threads,
// so that such a handler never delays another client's request. Requests
// that change data queue for the database's one writer in a lane of their
// own, so reads never wait behind them.
class RequestLanes {
public:
    RequestLanes(std::size_t read_threads, std::size_t change_threads, std::size_t long_answers)
        : m_reads(read_threads)
        , m_changes(change_threads)
        , m_long_answers(long_answers)
    {
    }

    asio::thread_pool& lane_for(http::verb method)
    {
        return method == http::verb::get || method == http::verb::head ? m_reads : m_changes;
    }

    // Where long answers are made, one per thread.
    asio::thread_pool& long_answers() { return m_long_answers; }

private:
    asio::thread_pool m_reads;
    asio::thread_pool m_changes;
    asio::thread_pool m_long_answers;
};

// Runs `work` on `lane` and resumes the calling coroutine on its own executor
// with the result.
template <class Work>
asio::awaitable<std::invoke_result_t<Work&>> on_lane(asio::thread_pool& lane, Work work)
{
    using Result = std::invoke_result_t<Work&>;
    co_return co_await asio::co_spawn(
        lane, [&work]() -> asio::awaitable<Result> { co_return work(); }, asio::use_awaitable);
}

} // namespace quorbel::lan_server
