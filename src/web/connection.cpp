#include "web/connection.hpp"

#include "ground/logging.hpp"
#include "web/connection_registry.hpp"
#include "web/request_lanes.hpp"
#include "web/tls.hpp"

#include <boost/algorithm/string/predicate.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

namespace quorbel::lan_server {

namespace {

using std::chrono_literals::operator""s;

// A client that has not finished the head of a request it began within these
// few seconds holds a place another client may need. A client that has
// proved no token gets its handshake's few seconds (kHandshakeBudget) for its
// handshake and its one request head together, and as few for its body.
constexpr auto kRequestHeadTimeout = 5s;
constexpr auto kUntrustedBodyTimeout = 5s;
// How long a kept-alive connection may wait for the next request to begin.
constexpr auto kKeepAliveTimeout = 30s;
constexpr auto kBodyTimeout = 60s;
constexpr std::uint32_t kHeaderLimit = 16 * 1024;
// How long a long answer may wait for its turn to be made.
constexpr auto kLongAnswerTurnWait = 10s;
constexpr std::string_view kRetryAfterSeconds = "5";

web::TextResponse every_turn_taken()
{
    auto response = web::reply::text(http::status::service_unavailable,
                                     "Server occupato da altre richieste: riprovare tra qualche secondo.");
    response.set(http::field::retry_after, kRetryAfterSeconds);
    return response;
}

// Gives up the long answer it holds when it goes, so that the answer's maker
// stops however the request ended.
class AbandonedAtEnd {
public:
    AbandonedAtEnd() = default;
    AbandonedAtEnd(AbandonedAtEnd const&) = delete;
    AbandonedAtEnd& operator=(AbandonedAtEnd const&) = delete;
    ~AbandonedAtEnd()
    {
        if (m_pieces)
            m_pieces->abandon();
    }

    void hold(std::shared_ptr<web::AnswerPieces> pieces) { m_pieces = std::move(pieces); }

private:
    std::shared_ptr<web::AnswerPieces> m_pieces;
};

bool expects_continue(web::RequestHead const& head)
{
    return boost::iequals(head[http::field::expect], "100-continue");
}

// A request the parser refused as malformed gets a bare status before the
// connection closes; a broken connection or an oversized body gets none here.
std::optional<web::TextResponse> refusal_of_malformed(beast::error_code const& ec)
{
    if (ec.category() != http::make_error_code(http::error::end_of_stream).category()
        || ec == http::error::end_of_stream || ec == http::error::partial_message || ec == http::error::body_limit)
        return std::nullopt;
    if (ec == http::error::header_limit)
        return web::reply::empty(http::status::request_header_fields_too_large);
    return web::reply::empty(http::status::bad_request);
}

// Framing that two parsers could read apart is refused, so that no body is
// ever taken for a request of its own: a transfer coding other than exactly
// "chunked", or one given together with a length.
bool has_ambiguous_framing(web::RequestHead const& head)
{
    auto const [first, last] = head.equal_range(http::field::transfer_encoding);
    if (first == last)
        return false;
    return std::next(first) != last || head.count(http::field::content_length) > 0
        || !boost::iequals(first->value(), "chunked");
}

// Only HTTP/1.x is spoken: a client opening with the HTTP/2 preface is
// disconnected without an HTTP/1 reply it would not understand.
bool is_http2_preface(beast::flat_buffer const& received)
{
    constexpr std::string_view kPreface = "PRI * HTTP/2.0\r\n";
    auto const data = received.cdata();
    return std::string_view(static_cast<char const*>(data.data()), data.size()).starts_with(kPreface);
}

} // namespace

Connection::Connection(asio::ip::tcp::socket socket, asio::ssl::context& tls, std::shared_ptr<web::Router const> router,
                       std::shared_ptr<ConnectionRegistry> registry, std::shared_ptr<RequestLanes> lanes,
                       std::chrono::steady_clock::time_point handshake_deadline)
    : m_stream(std::move(socket), tls)
    , m_router(std::move(router))
    , m_registry(std::move(registry))
    , m_lanes(std::move(lanes))
    , m_handshake_deadline(handshake_deadline)
{
    bound_key_updates(m_stream.native_handle(), beast::get_lowest_layer(m_stream).socket().native_handle());
}

// The registry lets go of the socket before it is closed, so that it never
// shuts down a number the system has given to another file meanwhile.
asio::awaitable<void> Connection::run(std::shared_ptr<Connection> self)
{
    bool const handshaken = co_await self->handshake();
    self->m_registry->handshake_ended(self.get());
    if (handshaken) {
        while (co_await self->serve_request()) { }
        co_await self->close();
    }
    self->m_registry->remove(self.get());
    beast::error_code ignored;
    beast::get_lowest_layer(self->m_stream).socket().close(ignored);
}

asio::awaitable<bool> Connection::handshake()
{
    if (m_registry->stopping())
        co_return false;
    beast::get_lowest_layer(m_stream).expires_at(m_handshake_deadline);
    auto const [ec] = co_await m_stream.async_handshake(asio::ssl::stream_base::server, kTupled);
    if (ec) {
        logging::debug(kServeLogTarget, "Accesso LAN: handshake TLS rifiutato: " + ec.message());
        co_return false;
    }
    co_return true;
}

asio::awaitable<bool> Connection::serve_request()
{
    if (m_registry->stopping())
        co_return false;
    Parser parser;
    parser.header_limit(kHeaderLimit);
    parser.body_limit(boost::none);
    m_idle = true;
    if (!co_await wait_for_next_request())
        co_return false;
    // An untrusted client's head must come within the time its handshake had.
    if (trusted())
        beast::get_lowest_layer(m_stream).expires_after(kRequestHeadTimeout);
    auto const [ec, bytes] = co_await http::async_read_header(m_stream, m_buffer, parser, kTupled);
    m_idle = false;
    if (ec) {
        if (auto refusal = refusal_of_malformed(ec); refusal && !is_http2_preface(m_buffer))
            co_await refuse(std::move(*refusal));
        co_return false;
    }
    if (has_ambiguous_framing(parser.get().base())) {
        co_await refuse(web::reply::empty(http::status::bad_request));
        co_return false;
    }
    co_return co_await answer(parser);
}

// A kept-alive connection may sit quietly between requests; once a request
// begins, its head must follow within the short time-out. The first request
// has no such grace: the client connected to send it.
asio::awaitable<bool> Connection::wait_for_next_request()
{
    if (!m_answered_one || m_buffer.size() > 0)
        co_return true;
    beast::get_lowest_layer(m_stream).expires_after(kKeepAliveTimeout);
    auto const [ec, bytes] = co_await m_stream.async_read_some(m_buffer.prepare(kHeaderLimit), kTupled);
    m_buffer.commit(bytes);
    co_return !ec;
}

asio::awaitable<void> Connection::refuse(web::TextResponse refusal)
{
    m_unread_input = true;
    refusal.keep_alive(false);
    web::Response response = std::move(refusal);
    co_await write(response, false);
}

asio::awaitable<bool> Connection::answer(Parser& parser)
{
    auto const& head = parser.get().base();
    bool keep_alive = parser.get().keep_alive();
    auto& lane = m_lanes->lane_for(head.method());
    web::TokenProof proof;
    auto step = m_router->begin(head, proof);
    if (auto* deferred = std::get_if<web::Deferred>(&step)) {
        auto run = std::move(deferred->run);
        step = co_await on_lane(lane, run);
    }
    note_proof(proof);
    web::Response response;
    if (auto* read_then = std::get_if<web::BodyHandler>(&step)) {
        auto read = co_await read_body(parser, read_then->body_limit);
        auto handle = [&] { return read_then->handle(head, std::move(read.body)); };
        if (read.malformed)
            response = std::move(*read.malformed);
        else if (!read.body && !read.too_large)
            co_return false;
        else if (read_then->waits_on_database)
            response = co_await on_lane(lane, handle);
        else
            response = handle();
    } else {
        response = std::move(std::get<web::Response>(step));
        if (auto refusal = co_await drain_body(parser))
            response = std::move(*refusal);
    }
    // However the answer ends, even with this task torn down, its maker
    // stops and what it holds is given back.
    AbandonedAtEnd long_answer;
    if (auto* made = std::get_if<web::PiecewiseResponse>(&response)) {
        auto pieces = made->body();
        long_answer.hold(pieces);
        response = co_await begin_making(std::move(pieces), std::move(response));
    }
    // A client that proved no token gets one answer: kept alive, its
    // connection would hold a place for nothing.
    keep_alive = keep_alive && trusted() && !m_unread_input && !m_registry->stopping();
    std::visit(
        [&](auto& message) {
            message.version(head.version());
            message.keep_alive(keep_alive);
        },
        response);
    auto* pieces = std::get_if<web::PiecewiseResponse>(&response);
    if (pieces) {
        pieces->prepare_payload();
        // HTTP/1.0 knows no chunks: the end of the connection ends the answer.
        if (pieces->need_eof()) {
            keep_alive = false;
            pieces->keep_alive(false);
        }
    }
    bool const written = co_await write(response, head.method() == http::verb::head);
    if (!written)
        co_return false;
    m_answered_one = true;
    co_return keep_alive;
}

// An accepted token makes the connection trusted for it.
void Connection::note_proof(web::TokenProof const& proof)
{
    if (proof.accepted())
        m_registry->trust(*this, proof.token_hash());
}

// A long answer is made on a thread of its own while it is sent from here.
// Its status waits for the first piece: a maker that fails before making any
// answers the 500 of internal_error. One whose turn does not come within a
// few seconds is given up, and its client asked to come back.
asio::awaitable<web::Response> Connection::begin_making(std::shared_ptr<web::AnswerPieces> pieces,
                                                        web::Response response)
{
    asio::post(m_lanes->long_answers(), [pieces] { pieces->make(); });
    if (!co_await pieces->wait_for_piece(std::chrono::steady_clock::now() + kLongAnswerTurnWait)
        && pieces->give_up_unless_begun())
        co_return every_turn_taken();
    co_await pieces->wait_for_piece();
    if (auto failure = pieces->failed_before_any_piece())
        co_return handlers::internal_error(std::move(*failure));
    co_return response;
}

asio::awaitable<BodyRead> Connection::read_body(Parser& parser, std::uint64_t body_limit)
{
    if (parser.is_done())
        co_return BodyRead { .body = std::string() };
    if (auto const length = parser.content_length(); length && *length > body_limit) {
        m_unread_input = true;
        co_return BodyRead { .body = std::nullopt, .too_large = true };
    }
    if (!co_await send_continue(parser))
        co_return BodyRead {};
    parser.body_limit(body_limit);
    beast::get_lowest_layer(m_stream).expires_after(body_timeout());
    auto const [ec, bytes] = co_await http::async_read(m_stream, m_buffer, parser, kTupled);
    if (ec == http::error::body_limit) {
        m_unread_input = true;
        co_return BodyRead { .body = std::nullopt, .too_large = true };
    }
    if (ec) {
        m_unread_input = true;
        co_return BodyRead { .body = std::nullopt, .malformed = refusal_of_malformed(ec) };
    }
    co_return BodyRead { .body = std::move(parser.get().body()) };
}

// Reads and drops the small body of a request answered without it (a refusal
// among them), so that the connection can carry the next request; when it
// cannot, the connection is marked to close. A malformed body turns the
// answer into its refusal.
asio::awaitable<std::optional<web::Response>> Connection::drain_body(Parser& parser)
{
    if (parser.is_done())
        co_return std::nullopt;
    auto const length = parser.content_length();
    // A client waiting for "100 Continue" may never send the body.
    if (expects_continue(parser.get().base()) || (length && *length > web::kBodyLimitWithoutToken)) {
        m_unread_input = true;
        co_return std::nullopt;
    }
    parser.body_limit(web::kBodyLimitWithoutToken);
    beast::get_lowest_layer(m_stream).expires_after(body_timeout());
    auto const [ec, bytes] = co_await http::async_read(m_stream, m_buffer, parser, kTupled);
    if (!ec)
        co_return std::nullopt;
    m_unread_input = true;
    co_return refusal_of_malformed(ec);
}

asio::awaitable<bool> Connection::send_continue(Parser& parser)
{
    if (!expects_continue(parser.get().base()))
        co_return true;
    http::response<http::empty_body> interim { http::status::continue_, parser.get().version() };
    beast::get_lowest_layer(m_stream).expires_after(kWriteTimeout);
    auto const [ec, bytes] = co_await http::async_write(m_stream, interim, kTupled);
    co_return !ec;
}

std::chrono::seconds Connection::body_timeout() const { return trusted() ? kBodyTimeout : kUntrustedBodyTimeout; }

} // namespace quorbel::lan_server