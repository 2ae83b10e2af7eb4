#pragma once

#include "web/router.hpp"
#include "web/serving.hpp"

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quorbel::lan_server {

class ConnectionRegistry;
class RequestLanes;

// How a request body read ended: the body, a body over the size limit, the
// refusal of a malformed body, or a broken connection (nothing left to answer).
struct BodyRead {
    std::optional<std::string> body;
    bool too_large { false };
    std::optional<web::TextResponse> malformed {};
};

class Connection : public std::enable_shared_from_this<Connection> {
public:
    // The handshake must end by `handshake_deadline`.
    Connection(asio::ip::tcp::socket socket, asio::ssl::context& tls, std::shared_ptr<web::Router const> router,
               std::shared_ptr<ConnectionRegistry> registry, std::shared_ptr<RequestLanes> lanes,
               std::chrono::steady_clock::time_point handshake_deadline);

    asio::any_io_executor get_executor() { return m_stream.get_executor(); }

    // From any thread (the registry): whether the connection holds the trust
    // of a token it showed.
    void set_trusted(bool trusted) { m_trusted.store(trusted, std::memory_order_relaxed); }

    // The frame holds the connection, so it lives exactly as long as its task.
    static asio::awaitable<void> run(std::shared_ptr<Connection> self);

    // From any thread: an idle connection closes at once; one busy with a
    // request closes after answering it.
    void request_stop()
    {
        asio::post(m_stream.get_executor(), [self = shared_from_this()] {
            if (self->m_idle)
                beast::get_lowest_layer(self->m_stream).cancel();
        });
    }

private:
    using Parser = http::request_parser<http::string_body>;

    asio::awaitable<bool> handshake();
    asio::awaitable<bool> wait_for_next_request();
    asio::awaitable<bool> serve_request();
    asio::awaitable<bool> answer(Parser& parser);
    asio::awaitable<web::Response> begin_making(std::shared_ptr<web::AnswerPieces> pieces, web::Response response);
    asio::awaitable<BodyRead> read_body(Parser& parser, std::uint64_t body_limit);
    asio::awaitable<std::optional<web::Response>> drain_body(Parser& parser);
    asio::awaitable<void> refuse(web::TextResponse refusal);
    asio::awaitable<bool> send_continue(Parser& parser);
    asio::awaitable<bool> write(web::Response& response, bool head_only);
    asio::awaitable<void> close();
    asio::awaitable<void> linger();
    void note_proof(web::TokenProof const& proof);
    std::chrono::seconds body_timeout() const;
    bool trusted() const { return m_trusted.load(std::memory_order_relaxed); }

    static constexpr std::chrono::seconds kWriteTimeout { 60 };
    // A long answer holds one of a few turns: a client that takes none of it
    // for these few seconds is closed, and its turn goes to the next.
    static constexpr std::chrono::seconds kStalledReaderTimeout { 5 };

    beast::ssl_stream<beast::tcp_stream> m_stream;
    beast::flat_buffer m_buffer;
    std::shared_ptr<web::Router const> m_router;
    std::shared_ptr<ConnectionRegistry> m_registry;
    std::shared_ptr<RequestLanes> m_lanes;
    // Waiting for the TLS handshake or for the next request to begin.
    bool m_idle { true };
    bool m_answered_one { false };
    // The client may still be sending a body nobody read.
    bool m_unread_input { false };
    std::chrono::steady_clock::time_point m_handshake_deadline;
    // A request on this connection showed a token that is still usable.
    std::atomic<bool> m_trusted { false };
};

} // namespace quorbel::lan_server
