#include "web/connection.hpp"

#include "web/sent_body.hpp"

#include <boost/beast/http/serializer.hpp>
#include <boost/beast/http/write.hpp>

#include <array>
#include <utility>
#include <variant>

namespace quorbel::lan_server {

namespace {

using std::chrono_literals::operator""s;
using std::chrono_literals::operator""ms;

constexpr auto kShutdownTimeout = 5s;
// How long a closing connection keeps discarding a client's unread upload, so
// that the client reads the reply instead of a connection reset.
constexpr auto kLingerTimeout = 2s;

// The answer as a message of the one body type: its head moves out of
// `response`, its body stays there.
http::response<web::SentBody> sent_message(web::Response& response)
{
    return std::visit(
        []<class Body>(http::response<Body>& message) {
            return http::response<web::SentBody>(std::move(message.base()),
                                                 web::SentBody::Held<Body> { &message.body() });
        },
        response);
}

} // namespace

// The time limit runs again while the client keeps taking the answer, so
// that a long answer to a slow but steady client is not cut off. It is
// re-armed at most once a second: a write covers one TLS record, and
// re-arming the timer for each would cost more than the record. The time a
// long answer waits for its maker does not count against its client.
asio::awaitable<bool> Connection::write(web::Response& response, bool head_only)
{
    auto message = sent_message(response);
    auto const* pieces = std::get_if<web::SentBody::Held<web::PiecewiseBody>>(&message.body());
    auto const timeout = pieces ? kStalledReaderTimeout : kWriteTimeout;
    http::serializer<false, web::SentBody> serializer(message);
    auto& stream = beast::get_lowest_layer(m_stream);
    stream.expires_after(timeout);
    if (head_only) {
        auto const [ec, bytes] = co_await http::async_write_header(m_stream, serializer, kTupled);
        co_return !ec;
    }
    auto armed = std::chrono::steady_clock::now();
    while (!serializer.is_done()) {
        if (pieces) {
            auto const asked = std::chrono::steady_clock::now();
            co_await (*pieces->body)->wait_for_piece();
            if (std::chrono::steady_clock::now() - asked >= 100ms)
                armed = {};
        }
        if (auto const now = std::chrono::steady_clock::now(); now - armed >= 1s) {
            stream.expires_after(timeout);
            armed = now;
        }
        auto const [ec, bytes] = co_await http::async_write_some(m_stream, serializer, kTupled);
        if (ec)
            co_return false;
    }
    co_return true;
}

asio::awaitable<void> Connection::close()
{
    if (m_unread_input)
        co_await linger();
    // Sends close_notify without waiting for the client's: HTTP framing
    // already tells where every message ends.
    SSL_set_shutdown(m_stream.native_handle(), SSL_RECEIVED_SHUTDOWN);
    beast::get_lowest_layer(m_stream).expires_after(kShutdownTimeout);
    co_await m_stream.async_shutdown(kTupled);
}

asio::awaitable<void> Connection::linger()
{
    beast::get_lowest_layer(m_stream).expires_after(kLingerTimeout);
    std::array<char, 16 * 1024> discarded {};
    for (;;) {
        auto const [ec, bytes] = co_await m_stream.async_read_some(asio::buffer(discarded), kTupled);
        if (ec)
            co_return;
    }
}

} // namespace quorbel::lan_server
