/*
 * Downloads one https resource by running a coroutine on an event loop of its own until it
 * finishes. The fetch resolves the host, connects, makes the TLS handshake, sends the request and
 * reads the headers, then hands the body over piece by piece, so it is never held whole in memory.
 * The caller's handlers see the head before any body and can end the fetch with an error. Failures
 * come back as text naming the step that failed.
 */
#include "updater/https_client.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace quorbel::updater {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;

using Outcome = std::expected<void, std::string>;

constexpr auto kStepTimeout = std::chrono::seconds(30);
constexpr std::size_t kPieceBytes = 64 * 1024;
// Makes each awaited step return its error code as a value instead of throwing, so every failure
// can be reported with the name of its step.
constexpr auto kAwaitTuple = asio::as_tuple(asio::use_awaitable);

std::unexpected<std::string> failure(std::string_view step, boost::system::error_code const& ec)
{
    return std::unexpected(fmt::format("{} failed: {}", step, ec.message()));
}

ssl::context client_tls()
{
    ssl::context tls(ssl::context::tls_client);
    tls.set_default_verify_paths();
    tls.set_verify_mode(ssl::verify_peer);
    return tls;
}

http::request<http::empty_body> get_request(boost::urls::url_view url)
{
    auto const target = url.encoded_target();
    http::request<http::empty_body> request(http::verb::get, target.empty() ? "/" : std::string(target), 11);
    request.set(http::field::host, url.encoded_host_and_port());
    request.set(http::field::user_agent, "quorbel-updater/" QUORBEL_VERSION);
    return request;
}

// The address and handlers are held by reference across suspensions. That works because https_get
// does not return before the coroutine has ended.
asio::awaitable<Outcome> fetch(boost::urls::url_view url, FetchHandlers const& handlers,
                               std::chrono::steady_clock::time_point deadline)
{
    auto const executor = co_await asio::this_coro::executor;
    std::string const host = url.host_address();
    std::string const port = url.has_port() ? std::string(url.port()) : "443";
    auto tls = client_tls();
    beast::ssl_stream<beast::tcp_stream> stream(executor, tls);
    // Tells the server which name is wanted, so that one serving several can pick the right
    // certificate. TLS allows only host names here, so a literal IP address is skipped.
    if (url.host_type() == boost::urls::host_type::name
        && !SSL_set_tlsext_host_name(stream.native_handle(), host.c_str()))
        co_return std::unexpected(fmt::format("cannot name {} for TLS", host));
    // A valid chain alone would accept any site's certificate; this also requires it to be issued
    // for the host asked for. It must be set before the handshake.
    stream.set_verify_callback(ssl::host_name_verification(host));
    auto& socket = beast::get_lowest_layer(stream);
    auto const arm_timer = [&] {
        // The nearer limit wins: with 10 s left to the deadline a step gets 10 s, not 30. An
        // expiry stays in force until replaced, so it is set anew before each step.
        socket.expires_at(std::min(std::chrono::steady_clock::now() + kStepTimeout, deadline));
    };

    asio::ip::tcp::resolver resolver(executor);
    auto [resolve_error, endpoints] = co_await resolver.async_resolve(host, port, kAwaitTuple);
    if (resolve_error)
        co_return failure(fmt::format("resolving {}", host), resolve_error);
    arm_timer();
    auto [connect_error, connected] = co_await socket.async_connect(endpoints, kAwaitTuple);
    if (connect_error)
        co_return failure(fmt::format("connecting to {}:{}", host, port), connect_error);
    arm_timer();
    auto [handshake_error] = co_await stream.async_handshake(ssl::stream_base::client, kAwaitTuple);
    if (handshake_error)
        co_return failure(fmt::format("the TLS handshake with {}", host), handshake_error);

    auto request = get_request(url);
    arm_timer();
    auto [write_error, written] = co_await http::async_write(stream, request, kAwaitTuple);
    if (write_error)
        co_return failure("sending the request", write_error);

    beast::flat_buffer buffer;
    http::response_parser<http::buffer_body> parser;
    // Lifts the parser's default limit on body size, which a large download would exceed. Any cap
    // on size is up to on_body.
    parser.body_limit(boost::none);
    arm_timer();
    auto [head_error, head_bytes] = co_await http::async_read_header(stream, buffer, parser, kAwaitTuple);
    if (head_error)
        co_return failure("reading the response", head_error);
    auto const status = parser.get().result_int();
    auto const length = parser.content_length();
    ResponseHead const head { .status = status,
                              .status_text = fmt::format("{} {}", status, http::obsolete_reason(parser.get().result())),
                              .content_length = length ? std::optional(*length) : std::nullopt };
    // Runs before the body is read, so an unwanted status or length ends the fetch without
    // downloading it.
    if (auto accepted = handlers.on_head(head); !accepted)
        co_return accepted;

    std::vector<char> piece(kPieceBytes);
    while (!parser.is_done()) {
        // The parser writes straight into this buffer and lowers size as it fills, so both fields
        // must be reset on every round.
        parser.get().body().data = piece.data();
        parser.get().body().size = piece.size();
        arm_timer();
        auto [read_error, read_bytes] = co_await http::async_read(stream, buffer, parser, kAwaitTuple);
        // need_buffer only says that the piece is full and more body follows.
        if (read_error && read_error != http::error::need_buffer)
            co_return failure("reading the response body", read_error);
        // After the read, size holds the room left over: 65536 less 1536 unused gives 64000 bytes
        // received.
        auto const received = piece.size() - parser.get().body().size;
        // A read may consume only framing, such as a chunk header, and bring no body bytes.
        if (received == 0)
            continue;
        if (auto taken = handlers.on_body(std::span(piece.data(), received)); !taken)
            co_return taken;
    }
    co_return Outcome {};
}

} // namespace

std::expected<void, std::string> https_get(boost::urls::url_view url, FetchHandlers const& handlers,
                                           std::chrono::steady_clock::time_point deadline)
{
    asio::io_context context;
    auto outcome = asio::co_spawn(context, fetch(url, handlers, deadline), asio::use_future);
    context.run();
    // An exception thrown inside the coroutine, by a handler for instance, is kept in the future
    // and rethrown by get(); here it becomes an ordinary error.
    try {
        return outcome.get();
    } catch (std::exception const& error) {
        return std::unexpected(std::string(error.what()));
    }
}

} // namespace quorbel::updater
