/*
 * Speaks HTTP over TLS to a server on the loopback address, blocking the caller although the
 * operations underneath are asynchronous. Connecting, the handshake, writes and reads pass through
 * one helper that gives each its own deadline and returns its error. The constructor connects and
 * records whether that worked; after it, a test exchanges whole requests and replies, or writes
 * without reading, sends raw bytes, or watches for the server to close. One stream and one read
 * buffer serve the client's whole life, so replies are read in the order they arrive.
 */
#include "support/https_client.hpp"

#include <fmt/format.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

#include <array>
#include <chrono>

namespace quorbel::testing {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;

// 64 MiB, well above Beast's default for a response; a larger body fails the read, and send() then
// answers nullopt.
constexpr std::uint64_t kReplyLimit = 64 * 1024 * 1024;

} // namespace

// Starts one asynchronous operation and runs the io_context on this thread until it has completed.
// Asynchronous calls are used because the stream's deadline does not apply to synchronous ones.
template <class Operation>
beast::error_code HttpsClient::run(Operation&& operation)
{
    // Counts as an error, so an operation whose handler never ran cannot pass for a success.
    beast::error_code result = asio::error::would_block;
    // Has to come before the operation starts, since the deadline covers operations begun after
    // it. Setting it each time gives the handshake the full timeout even after a slow connect.
    beast::get_lowest_layer(m_stream).expires_after(m_timeout);
    // The trailing pack swallows what differs between operations, such as a byte count, so one
    // handler fits them.
    operation([&result](beast::error_code ec, auto&&...) { result = ec; });
    // The previous run() ended by running out of work, which leaves the context stopped; without
    // the restart the next run() would return at once.
    m_io.restart();
    m_io.run();
    return result;
}

// A failed connect or handshake only leaves m_connected false, whereas a failure to open,
// configure or bind the socket throws.
HttpsClient::HttpsClient(std::uint16_t port, ClientSide side)
    : m_stream(m_io, m_tls)
    , m_timeout(side.timeout)
{
    asio::ip::tcp::endpoint const server(asio::ip::address_v4::loopback(), port);
    auto& socket = beast::get_lowest_layer(m_stream).socket();
    // Opened by hand rather than by the connect, so that the options and the local address can be
    // set first.
    socket.open(asio::ip::tcp::v4());
    // Set before connecting because the TCP window scale is agreed on during the connection's
    // handshake. A small buffer makes a server's writes stall sooner when the client does not
    // read.
    if (side.receive_buffer)
        socket.set_option(asio::socket_base::receive_buffer_size(*side.receive_buffer));
    // Port 0 lets the system pick a free port; the address is the one the server sees as its peer.
    socket.bind({ side.from, 0 });
    auto ec = run([&](auto handler) { beast::get_lowest_layer(m_stream).async_connect(server, handler); });
    if (!ec)
        ec = run([&](auto handler) { m_stream.async_handshake(asio::ssl::stream_base::client, handler); });
    m_connected = !ec;
}

namespace {

// Builds the message that send() and send_unread() write, adding the framing headers its body
// needs.
http::request<http::string_body> message_of(HttpRequest const& request)
{
    // 11 is Beast's way of writing HTTP/1.1.
    http::request<http::string_body> message { request.method, request.target, 11 };
    message.set(http::field::host, "127.0.0.1");
    // insert() adds and does not replace, so repeated names are all sent, and a Host given here
    // joins the one above.
    for (auto const& [name, value] : request.headers)
        message.insert(name, value);
    message.body() = request.body;
    // A chunked body carries no Content-Length. Otherwise a POST or PUT states its length even
    // when empty, as "Content-Length: 0", while a GET without a body gets no framing header.
    if (request.chunked)
        message.chunked(true);
    else if (!request.body.empty() || request.method == http::verb::post || request.method == http::verb::put)
        message.prepare_payload();
    return message;
}

} // namespace

// Gives nullopt when either the write or the read fails, timeouts included; an error status such
// as 404 is still a reply.
std::optional<HttpReply> HttpsClient::send(HttpRequest const& request)
{
    auto message = message_of(request);
    if (run([&](auto handler) { http::async_write(m_stream, message, handler); }))
        return std::nullopt;

    http::response_parser<http::string_body> parser;
    parser.body_limit(kReplyLimit);
    // A reply to HEAD may state a Content-Length with no body following; without this the read
    // would wait for those bytes until the deadline.
    parser.skip(request.method == http::verb::head);
    // The buffer is a member because a read may take in bytes past this reply, which the next read
    // needs.
    if (run([&](auto handler) { http::async_read(m_stream, m_buffer, parser, handler); }))
        return std::nullopt;
    auto reply = parser.release();
    // Worked out from the version and headers, so it has to be read before the headers are moved
    // away.
    bool const keep_alive = reply.keep_alive();
    return HttpReply {
        .status = static_cast<unsigned>(reply.result_int()),
        .body = std::move(reply.body()),
        .headers = std::move(reply.base()),
        .keep_alive = keep_alive,
    };
}

// Without a token the Authorization header is left out altogether, not sent empty.
std::optional<HttpReply> HttpsClient::get(std::string target, std::optional<std::string> token)
{
    HttpRequest request(http::verb::get, std::move(target));
    if (token)
        request.headers.emplace_back("Authorization", bearer(*token));
    return send(request);
}

std::optional<HttpReply> HttpsClient::post_json(std::string target, std::string body, std::optional<std::string> token)
{
    HttpRequest request(http::verb::post, std::move(target), {}, std::move(body));
    request.headers.emplace_back("Content-Type", "application/json");
    if (token)
        request.headers.emplace_back("Authorization", bearer(*token));
    return send(request);
}

// True once the request is written; the reply is left unread, and a later send() on this client
// would take it for its own.
bool HttpsClient::send_unread(HttpRequest const& request)
{
    auto message = message_of(request);
    return !run([&](auto handler) { http::async_write(m_stream, message, handler); });
}

void HttpsClient::reset()
{
    auto& socket = beast::get_lowest_layer(m_stream).socket();
    beast::error_code ignored;
    // A linger time of 0 makes the close drop unsent data and send a TCP reset instead of an
    // orderly end. It has to be set before closing; errors are ignored, so an already closed
    // socket does no harm.
    socket.set_option(asio::socket_base::linger(true, 0), ignored);
    socket.close(ignored);
}

// The bytes are encrypted but get no HTTP framing, so a test can send half a request or a
// malformed one.
bool HttpsClient::write_raw(std::string_view bytes)
{
    return !run([&](auto handler) { asio::async_write(m_stream, asio::buffer(bytes.data(), bytes.size()), handler); });
}

// Reads until an error ends the connection, keeping what arrived. The deadline starts anew with
// each read, so it limits silence rather than the total time.
bool HttpsClient::closed_by_server()
{
    std::array<char, 1024> received {};
    for (;;) {
        std::size_t length = 0;
        auto const ec = run([&](auto handler) {
            m_stream.async_read_some(asio::buffer(received),
                                     [&length, handler](beast::error_code error, std::size_t size) mutable {
                                         // Stored before the handler is called, because that
                                         // handler passes on only the error.
                                         length = size;
                                         handler(error);
                                     });
        });
        // Appended before the error is looked at, so bytes that arrive together with the end are
        // kept.
        m_received_before_close.append(received.data(), length);
        // End of stream, a reset or a truncated TLS stream all count as closed; a timeout means
        // the server left the connection open.
        if (ec)
            return ec != beast::error::timeout;
    }
}

std::string bearer(std::string_view token) { return "Bearer " + std::string(token); }

// Percent-encodes every byte but ASCII letters and digits, so "a b-1" becomes "a%20b%2D1" and a
// UTF-8 "é" becomes "%C3%A9".
std::string query_escaped(std::string_view text)
{
    std::string escaped;
    for (char const character : text) {
        // char may be signed, and bytes from 0x80 up would then be negative; the range tests and
        // the two hex digits need 0 to 255.
        auto const byte = static_cast<unsigned char>(character);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9'))
            escaped += character;
        else
            escaped += fmt::format("%{:02X}", byte);
    }
    return escaped;
}

} // namespace quorbel::testing
