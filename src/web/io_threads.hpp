#pragma once

#include "web/serving.hpp"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

namespace quorbel::lan_server {

// The threads that carry the connections' TLS and HTTP: each runs an event
// loop of its own, and a connection stays on one loop for its whole life, so
// no step of a request waits for another thread to be woken.
class IoThreads {
public:
    // Each loop's own descriptors are opened here, so that a lack of them
    // fails the start instead of a later connection.
    explicit IoThreads(std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i) {
            auto& context = *m_contexts.emplace_back(std::make_unique<asio::io_context>(1));
            asio::ip::tcp::socket opens_the_loop(context);
            m_guards.emplace_back(context.get_executor());
        }
        try {
            for (auto& context : m_contexts)
                m_threads.emplace_back([&context] { context->run(); });
        } catch (...) {
            stop();
            throw;
        }
    }

    // Unless finish() ran, the loops stop where they are: what they still
    // held is dropped with them.
    ~IoThreads() { stop(); }

    IoThreads(IoThreads const&) = delete;
    IoThreads& operator=(IoThreads const&) = delete;

    // The loop of the next connection, in turn.
    asio::io_context& next()
    {
        auto& context = *m_contexts[m_next];
        m_next = (m_next + 1) % m_contexts.size();
        return context;
    }

    // Waits until every loop has run out of work; call it once nothing new
    // is given to them.
    void finish()
    {
        m_guards.clear();
        join();
    }

private:
    void stop()
    {
        for (auto& context : m_contexts)
            context->stop();
        join();
    }

    void join()
    {
        for (auto& thread : m_threads) {
            if (thread.joinable())
                thread.join();
        }
    }

    std::vector<std::unique_ptr<asio::io_context>> m_contexts;
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> m_guards;
    std::vector<std::thread> m_threads;
    std::size_t m_next { 0 };
};

} // namespace quorbel::lan_server
