#include "web/answer_pieces.hpp"

#include "ground/memory.hpp"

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
    bool abandoned = false;
    {
        std::lock_guard lock(m_mutex);
        abandoned = m_abandoned;
        m_begun = !abandoned;
    }
    auto made = abandoned ? Result<void> {} : m_make([this](std::string piece) { return hand_on(std::move(piece)); });
    // The maker's rows go with it, before their memory is given back.
    m_make = nullptr;
    end(std::move(made));
    memory::give_back();
}

void AnswerPieces::abandon()
{
    std::deque<std::string> dropped;
    std::lock_guard lock(m_mutex);
    m_abandoned = true;
    dropped.swap(m_pieces);
    m_room.notify_all();
}

bool AnswerPieces::hand_on(std::string piece)
{
    std::unique_lock lock(m_mutex);
    m_room.wait(lock, [this] { return m_abandoned || m_pieces.size() < kMostPiecesAhead; });
    if (m_abandoned)
        return false;
    m_pieces.push_back(std::move(piece));
    m_any_made = true;
    wake_sender(lock);
    return true;
}

void AnswerPieces::end(Result<void> made)
{
    std::unique_lock lock(m_mutex);
    m_ended = true;
    if (!made)
        m_failure = std::move(made).error();
    wake_sender(lock);
}

// The wake-up runs outside the lock: it posts to the sender's thread, which
// may be taking a piece at this very moment.
void AnswerPieces::wake_sender(std::unique_lock<std::mutex>& lock)
{
    auto wake = std::exchange(m_wake, nullptr);
    lock.unlock();
    if (wake)
        wake();
}

// The wake-up is posted to the sender's own thread, so it runs only once the
// sender's wait has begun, however soon after the check the maker calls it.
asio::awaitable<bool> AnswerPieces::wait_for_piece(std::chrono::steady_clock::time_point until)
{
    auto const executor = co_await asio::this_coro::executor;
    for (;;) {
        auto const timer = std::make_shared<asio::steady_timer>(executor, until);
        {
            std::lock_guard lock(m_mutex);
            if (!m_pieces.empty() || m_ended)
                co_return true;
            if (std::chrono::steady_clock::now() >= until)
                co_return false;
            m_wake = [timer] { asio::post(timer->get_executor(), [timer] { timer->cancel(); }); };
        }
        co_await timer->async_wait(asio::as_tuple(asio::use_awaitable));
    }
}

bool AnswerPieces::give_up_unless_begun()
{
    std::lock_guard lock(m_mutex);
    if (m_begun)
        return false;
    m_abandoned = true;
    return true;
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
        m_room.notify_one();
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
