/*
 * Serves canned HTTPS replies from one background thread. The constructor queues the first accept
 * and starts that thread; accept() then re-arms itself and gives a connection its own coroutine,
 * which shakes hands, reads one request, asks response_for() for the reply and writes it. The test
 * thread calls answer() and targets() while the server thread runs response_for(), so the map and
 * the target list they share are guarded by m_mutex.
 */
#include "support/https_test_server.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

namespace quorbel::testing {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

// Awaited operations hand back a tuple led by the error code instead of throwing, so a coroutine
// can test it and co_return.
constexpr auto kAwaitTuple = asio::as_tuple(asio::use_awaitable);

// The header announces the whole length up front, then the bytes follow in writes of one: a 3-byte
// body with a 10 ms pause takes at least 30 ms.
asio::awaitable<void> send_slowly(beast::ssl_stream<beast::tcp_stream>& stream, TestResponse const& chosen)
{
    http::response<http::empty_body> head(static_cast<http::status>(chosen.status), 11);
    head.content_length(chosen.body.size());
    head.keep_alive(false);
    http::response_serializer<http::empty_body> serializer(head);
    if (auto [error, written] = co_await http::async_write_header(stream, serializer, kAwaitTuple); error)
        co_return;
    asio::steady_timer timer(co_await asio::this_coro::executor);
    for (char const byte : chosen.body) {
        timer.expires_after(chosen.pause_per_byte);
        co_await timer.async_wait(kAwaitTuple);
        if (auto [error, written] = co_await asio::async_write(stream, asio::buffer(&byte, 1), kAwaitTuple); error)
            co_return;
    }
}

} // namespace

// Port 0 lets the system pick a free port, which address() reads back. A certificate or key that
// cannot be loaded throws here, before the thread exists.
HttpsTestServer::HttpsTestServer(std::filesystem::path const& certificate, std::filesystem::path const& private_key)
    : m_tls(asio::ssl::context::tls_server)
    , m_acceptor(m_context, { asio::ip::make_address("127.0.0.1"), 0 })
{
    m_tls.use_certificate_chain_file(certificate.string());
    m_tls.use_private_key_file(private_key.string(), asio::ssl::context::pem);
    // Must come before run(), which returns at once when the context has no work.
    accept();
    m_thread = std::thread([this] { m_context.run(); });
}

HttpsTestServer::~HttpsTestServer()
{
    // Makes run() return even with connections open; the join then keeps handlers from touching
    // members that are being destroyed.
    m_context.stop();
    m_thread.join();
}

std::string HttpsTestServer::address() const
{
    return "https://127.0.0.1:" + std::to_string(m_acceptor.local_endpoint().port());
}

void HttpsTestServer::answer(std::string path, TestResponse response)
{
    std::lock_guard lock(m_mutex);
    m_responses.insert_or_assign(std::move(path), std::move(response));
}

std::vector<std::string> HttpsTestServer::targets() const
{
    std::lock_guard lock(m_mutex);
    return m_targets;
}

TestResponse HttpsTestServer::response_for(std::string const& target)
{
    std::lock_guard lock(m_mutex);
    // Recorded before the lookup, so targets answered with 404 are listed too. The query stays in
    // the record but not in the key: "/a?x=1" is stored whole and looked up as "/a".
    m_targets.push_back(target);
    auto const found = m_responses.find(target.substr(0, target.find('?')));
    return found == m_responses.end() ? TestResponse::empty(404) : found->second;
}

void HttpsTestServer::accept()
{
    m_acceptor.async_accept([this](boost::system::error_code ec, asio::ip::tcp::socket socket) {
        // A failed accept ends the chain: nothing re-arms it.
        if (ec)
            return;
        asio::co_spawn(
            m_context,
            [this, socket = std::move(socket)]() mutable -> asio::awaitable<void> {
                beast::ssl_stream<beast::tcp_stream> stream(std::move(socket), m_tls);
                if (auto [handshake_error] = co_await stream.async_handshake(asio::ssl::stream_base::server,
                                                                             kAwaitTuple);
                    handshake_error)
                    co_return;
                beast::flat_buffer buffer;
                // With this body type a request that carries a body fails the read, so it is
                // dropped unanswered and its target is not recorded.
                http::request<http::empty_body> request;
                if (auto [read_error, read] = co_await http::async_read(stream, buffer, request, kAwaitTuple);
                    read_error)
                    co_return;
                auto const chosen = response_for(std::string(request.target()));
                if (chosen.pause_per_byte.count() > 0) {
                    co_await send_slowly(stream, chosen);
                    co_return;
                }
                http::response<http::string_body> response(static_cast<http::status>(chosen.status), 11, chosen.body);
                response.keep_alive(false);
                if (chosen.announce_length)
                    response.prepare_payload();
                else
                    response.chunked(true);
                co_await http::async_write(stream, response, kAwaitTuple);
                co_await stream.async_shutdown(kAwaitTuple);
            },
            asio::detached);
        accept();
    });
}

} // namespace quorbel::testing
