#include "web/answer_pieces.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <memory>
#include <utility>

namespace quorbel::web {

namespace asio = boost::asio;

AnswerPieces::AnswerPieces(Make make)
    : m_make(std::move(make))
{
}

void AnswerPieces::make()
{
    auto made = m_make([this](std::string piece) {
        std::function<void()> wake;
        {
            std::lock_guard lock(m_mutex);
            m_pieces.push_back(std::move(piece));
            m_any_made = true;
            wake = std::exchange(m_wake, nullptr);
        }
        if (wake)
            wake();
    });
    m_make = nullptr;
    end(std::move(made));
}

void AnswerPieces::end(Result<void> made)
{
    std::function<void()> wake;
    {
        std::lock_guard lock(m_mutex);
        m_ended = true;
        if (!made)
            m_failure = std::move(made).error();
        wake = std::exchange(m_wake, nullptr);
    }
    if (wake)
        wake();
}

// The wake-up is posted to the sender's own thread, so it runs only once the
// sender's wait has begun, however soon after the check the maker calls it.
asio::awaitable<void> AnswerPieces::wait_for_piece()
{
    auto const executor = co_await asio::this_coro::executor;
    for (;;) {
        auto const timer = std::make_shared<asio::steady_timer>(executor, asio::steady_timer::time_point::max());
        {
            std::lock_guard lock(m_mutex);
            if (!m_pieces.empty() || m_ended)
                co_return;
            m_wake = [timer] { asio::post(timer->get_executor(), [timer] { timer->cancel(); }); };
        }
        co_await timer->async_wait(asio::as_tuple(asio::use_awaitable));
    }
}

bool AnswerPieces::take(std::string& text)
{
    std::lock_guard lock(m_mutex);
    if (!m_pieces.empty()) {
        if (text.empty())
            text.swap(m_pieces.front());
        else
            text += m_pieces.front();
        m_pieces.pop_front();
    }
    return !m_pieces.empty() || !m_ended;
}

std::optional<AppError> AnswerPieces::failed_before_any_piece()
{
    std::lock_guard lock(m_mutex);
    if (m_any_made)
        return std::nullopt;
    return m_failure;
}

bool AnswerPieces::failed() const
{
    std::lock_guard lock(m_mutex);
    return m_failure.has_value();
}

} // namespace quorbel::web
