#include "web/serve.hpp"

#include "ground/logging.hpp"
#include "ground/memory.hpp"

#include <boost/algorithm/string/predicate.hpp>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/serializer.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include <fmt/format.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <list>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace quorbel::lan_server {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using namespace asio::experimental::awaitable_operators;
using asio::ip::tcp;
using std::chrono_literals::operator""s;
using std::chrono_literals::operator""ms;

constexpr std::string_view kTarget = "quorbel_lib::web::lan_server";
constexpr auto kAcceptRetryPause = 50ms;
// A client that has not finished its handshake, or the head of a request it
// began, within these few seconds holds a place another client may need. A
// client that has proved no token gets these few seconds for its handshake
// and its one request head together, and as few for its body.
constexpr auto kHandshakeTimeout = 5s;
constexpr auto kRequestHeadTimeout = 5s;
constexpr auto kUntrustedBodyTimeout = 5s;
// How long a kept-alive connection may wait for the next request to begin.
constexpr auto kKeepAliveTimeout = 30s;
constexpr auto kBodyTimeout = 60s;
// How long an address that proved a token keeps its connections trusted.
constexpr auto kTrustedAddressFor = std::chrono::hours(1);
constexpr auto kWriteTimeout = 60s;
constexpr auto kShutdownTimeout = 5s;
// How long a closing connection keeps discarding a client's unread upload, so
// that the client reads the reply instead of a connection reset.
constexpr auto kLingerTimeout = 2s;
constexpr std::uint32_t kHeaderLimit = 16 * 1024;
// Far more than the tablets of a business open; the open-file limit may lower
// it. One address gets a quarter at most: a browser opens a handful.
constexpr std::size_t kMostConnections = 4096;
constexpr std::size_t kMostConnectionsPerAddress = 128;
constexpr auto kRepeatedLogPause = 1s;
// The threads that run the handlers of requests that only read, and of those
// that change data. Most readers wait on the pool's five connections; more
// threads than those keep a few slow readers from holding up the quick ones.
// Changes wait for the database's one writer, and those waiting together are
// committed together: a group can be no larger than the threads waiting, so
// there is one for each tablet of a busy business.
constexpr std::size_t kReadThreads = 32;
constexpr std::size_t kChangeThreads = 64;
// Long answers are made this many at once; each holds its whole list while
// its client takes it, so more would let a few clients that read slowly, or
// not at all, fill the memory. The others wait their turn unread.
constexpr std::size_t kMostLongAnswers = 2;
constexpr std::size_t kMostIoThreads = 8;

constexpr auto kTupled = asio::as_tuple(asio::use_awaitable);

class Connection;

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
            tcp::socket opens_the_loop(context);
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

std::size_t io_thread_count()
{
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, kMostIoThreads);
}

// Runs `work` on `lane` and resumes the calling coroutine on its own executor
// with the result.
template <class Work>
asio::awaitable<std::invoke_result_t<Work&>> on_lane(asio::thread_pool& lane, Work work)
{
    using Result = std::invoke_result_t<Work&>;
    co_return co_await asio::co_spawn(
        lane, [&work]() -> asio::awaitable<Result> { co_return work(); }, asio::use_awaitable);
}

// Why a new connection was refused.
enum class Refusal {
    None,
    AllTaken,
    AddressTaken,
};

// What became of a new connection: refused, or taken in, trusted or not, in
// place of the connection it displaced, if any.
struct Admission {
    Refusal refusal { Refusal::None };
    bool trusted { false };
    std::shared_ptr<Connection> displaced {};
};

// The open connections of one serve task; the task waits on it at the end.
//
// Clients that proved a token keep room of their own: connections that did
// not may fill only part of the table, and a new connection that finds no
// room displaces the oldest of those rather than being refused, so that a
// flood of them from many addresses cannot lock a tablet out.
class ConnectionRegistry {
public:
    ConnectionRegistry(asio::strand<asio::any_io_executor> serve_strand, ConnectionCaps caps)
        : m_all_closed(ShutdownSignal::create(serve_strand))
        , m_caps(caps)
        , m_most_untrusted(std::max<std::size_t>(caps.total * 7 / 8, 1))
    {
    }

    Admission add(std::shared_ptr<Connection> const& connection, asio::ip::address const& peer);
    void remove(Connection const* connection);
    // The connection's request carried an accepted token: it and, for a
    // while, its address are trusted.
    void trust(Connection const* connection, asio::ip::address const& peer);

    bool stopping() const
    {
        std::lock_guard lock(m_mutex);
        return m_stopping;
    }

    // Asks every connection to finish and waits until the last has closed.
    asio::awaitable<void> close_all();

private:
    struct Entry {
        std::weak_ptr<Connection> connection;
        Connection const* key;
        asio::ip::address peer;
        bool trusted;
    };
    using Entries = std::list<Entry>;

    bool address_trusted(asio::ip::address const& peer, std::chrono::steady_clock::time_point now);
    void erase(Entries::iterator entry);
    std::size_t size() const { return m_trusted.size() + m_untrusted.size(); }

    mutable std::mutex m_mutex;
    // Each in the order they came (or were trusted), so the oldest without a
    // token is the first to give its place up; a flood turns the table over
    // thousands of times a second, so each step takes constant time.
    Entries m_trusted;
    Entries m_untrusted;
    std::unordered_map<Connection const*, Entries::iterator> m_places;
    std::map<asio::ip::address, std::size_t> m_per_peer;
    std::map<asio::ip::address, std::chrono::steady_clock::time_point> m_trusted_until;
    bool m_stopping { false };
    std::shared_ptr<ShutdownSignal> m_all_closed;
    ConnectionCaps m_caps;
    std::size_t m_most_untrusted;
};

// How a request body read ended: the body, a body over the size limit, the
// refusal of a malformed body, or a broken connection (nothing left to answer).
struct BodyRead {
    std::optional<std::string> body;
    bool too_large { false };
    std::optional<web::TextResponse> malformed {};
};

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

class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(tcp::socket socket, asio::ip::address peer, asio::ssl::context& tls, std::shared_ptr<web::Router const> router,
               std::shared_ptr<ConnectionRegistry> registry, std::shared_ptr<RequestLanes> lanes)
        : m_stream(std::move(socket), tls)
        , m_peer(std::move(peer))
        , m_router(std::move(router))
        , m_registry(std::move(registry))
        , m_lanes(std::move(lanes))
    {
    }

    asio::any_io_executor get_executor() { return m_stream.get_executor(); }

    // Before the connection runs: whether its address has proved a token.
    void set_trusted(bool trusted) { m_trusted = trusted; }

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

    // From any thread: the connection gives its place up at once, whatever
    // it is doing.
    void displace()
    {
        asio::post(m_stream.get_executor(), [self = shared_from_this()] {
            beast::get_lowest_layer(self->m_stream).close();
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
    template <class Body>
    asio::awaitable<bool> write_message(http::response<Body>& message, bool head_only);
    asio::awaitable<void> close();
    asio::awaitable<void> linger();
    void note_proof(web::TokenProof const& proof);
    std::chrono::seconds body_timeout() const { return m_trusted ? kBodyTimeout : kUntrustedBodyTimeout; }

    beast::ssl_stream<beast::tcp_stream> m_stream;
    asio::ip::address m_peer;
    beast::flat_buffer m_buffer;
    std::shared_ptr<web::Router const> m_router;
    std::shared_ptr<ConnectionRegistry> m_registry;
    std::shared_ptr<RequestLanes> m_lanes;
    // Waiting for the TLS handshake or for the next request to begin.
    bool m_idle { true };
    bool m_answered_one { false };
    // The client may still be sending a body nobody read.
    bool m_unread_input { false };
    // The client proved a token, on this connection or from its address.
    bool m_trusted { false };
};

Admission ConnectionRegistry::add(std::shared_ptr<Connection> const& connection, asio::ip::address const& peer)
{
    std::lock_guard lock(m_mutex);
    if (auto const from_peer = m_per_peer.find(peer); from_peer != m_per_peer.end() && from_peer->second >= m_caps.per_address)
        return { .refusal = Refusal::AddressTaken };
    Admission admission { .trusted = address_trusted(peer, std::chrono::steady_clock::now()) };
    bool const full = size() >= m_caps.total;
    if (full || (!admission.trusted && m_untrusted.size() >= m_most_untrusted)) {
        if (m_untrusted.empty())
            return { .refusal = Refusal::AllTaken };
        admission.displaced = m_untrusted.front().connection.lock();
        erase(m_untrusted.begin());
    }
    ++m_per_peer[peer];
    auto& entries = admission.trusted ? m_trusted : m_untrusted;
    entries.push_back({ .connection = connection, .key = connection.get(), .peer = peer, .trusted = admission.trusted });
    m_places[connection.get()] = std::prev(entries.end());
    return admission;
}

void ConnectionRegistry::remove(Connection const* connection)
{
    std::lock_guard lock(m_mutex);
    // A displaced connection has left the table already.
    if (auto const place = m_places.find(connection); place != m_places.end())
        erase(place->second);
    if (m_stopping && size() == 0)
        m_all_closed->notify();
}

void ConnectionRegistry::trust(Connection const* connection, asio::ip::address const& peer)
{
    std::lock_guard lock(m_mutex);
    auto const now = std::chrono::steady_clock::now();
    std::erase_if(m_trusted_until, [&](auto const& address) { return address.second <= now; });
    m_trusted_until[peer] = now + kTrustedAddressFor;
    auto const place = m_places.find(connection);
    if (place != m_places.end() && !place->second->trusted) {
        place->second->trusted = true;
        m_trusted.splice(m_trusted.end(), m_untrusted, place->second);
    }
}

bool ConnectionRegistry::address_trusted(asio::ip::address const& peer, std::chrono::steady_clock::time_point now)
{
    auto const until = m_trusted_until.find(peer);
    return until != m_trusted_until.end() && now < until->second;
}

void ConnectionRegistry::erase(Entries::iterator entry)
{
    if (auto const from_peer = m_per_peer.find(entry->peer); from_peer != m_per_peer.end() && --from_peer->second == 0)
        m_per_peer.erase(from_peer);
    m_places.erase(entry->key);
    (entry->trusted ? m_trusted : m_untrusted).erase(entry);
}

asio::awaitable<void> ConnectionRegistry::close_all()
{
    std::vector<std::shared_ptr<Connection>> open;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        for (auto const* entries : { &m_trusted, &m_untrusted }) {
            for (auto const& entry : *entries) {
                if (auto live = entry.connection.lock())
                    open.push_back(std::move(live));
            }
        }
        if (open.empty())
            m_all_closed->notify();
    }
    for (auto const& connection : open)
        connection->request_stop();
    open.clear();
    co_await m_all_closed->wait();
}

bool expects_continue(web::RequestHead const& head)
{
    return boost::iequals(head[http::field::expect], "100-continue");
}

// A request the parser refused as malformed gets a bare status before the
// connection closes; a broken connection or an oversized body gets none here.
std::optional<web::TextResponse> refusal_of_malformed(beast::error_code const& ec)
{
    if (ec.category() != http::make_error_code(http::error::end_of_stream).category() || ec == http::error::end_of_stream
        || ec == http::error::partial_message || ec == http::error::body_limit)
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

asio::awaitable<void> Connection::run(std::shared_ptr<Connection> self)
{
    if (co_await self->handshake()) {
        while (co_await self->serve_request()) { }
        co_await self->close();
    }
    beast::error_code ignored;
    beast::get_lowest_layer(self->m_stream).socket().close(ignored);
    self->m_registry->remove(self.get());
}

asio::awaitable<bool> Connection::handshake()
{
    if (m_registry->stopping())
        co_return false;
    beast::get_lowest_layer(m_stream).expires_after(kHandshakeTimeout);
    auto const [ec] = co_await m_stream.async_handshake(asio::ssl::stream_base::server, kTupled);
    if (ec) {
        logging::debug(kTarget, "Accesso LAN: handshake TLS rifiutato: " + ec.message());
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
    if (m_trusted)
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
    keep_alive = keep_alive && m_trusted && !m_unread_input && !m_registry->stopping();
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

// Every accepted token renews its address's trust.
void Connection::note_proof(web::TokenProof const& proof)
{
    if (!proof.accepted())
        return;
    m_trusted = true;
    m_registry->trust(this, m_peer);
}

// A long answer is made on a thread of its own while it is sent from here.
// Its status waits for the first piece: a maker that fails before making any
// answers the 500 of internal_error.
asio::awaitable<web::Response> Connection::begin_making(std::shared_ptr<web::AnswerPieces> pieces, web::Response response)
{
    asio::post(m_lanes->long_answers(), [pieces] { pieces->make(); });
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

asio::awaitable<bool> Connection::write(web::Response& response, bool head_only)
{
    if (auto* text = std::get_if<web::TextResponse>(&response))
        co_return co_await write_message(*text, head_only);
    if (auto* file = std::get_if<web::FileResponse>(&response))
        co_return co_await write_message(*file, head_only);
    co_return co_await write_message(std::get<web::PiecewiseResponse>(response), head_only);
}

// The time limit runs again while the client keeps taking the answer, so
// that a long answer to a slow but steady client is not cut off. It is
// re-armed at most once a second: a write covers one TLS record, and
// re-arming the timer for each would cost more than the record.
template <class Body>
asio::awaitable<bool> Connection::write_message(http::response<Body>& message, bool head_only)
{
    http::serializer<false, Body> serializer(message);
    beast::get_lowest_layer(m_stream).expires_after(kWriteTimeout);
    if (head_only) {
        auto const [ec, bytes] = co_await http::async_write_header(m_stream, serializer, kTupled);
        co_return !ec;
    }
    auto armed = std::chrono::steady_clock::now();
    while (!serializer.is_done()) {
        if constexpr (std::is_same_v<Body, web::PiecewiseBody>)
            co_await message.body()->wait_for_piece();
        if (auto const now = std::chrono::steady_clock::now(); now - armed >= 1s) {
            beast::get_lowest_layer(m_stream).expires_after(kWriteTimeout);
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

// A failure that can repeat many times a second is logged at most once a
// second, with how often it came in between: a flood of lines would push the
// capped log file over its size and so erase what it held.
class ThrottledLog {
public:
    // The line to log now, or nothing while the same message is held back.
    std::optional<std::string> line(std::string const& message)
    {
        auto const now = std::chrono::steady_clock::now();
        bool const repeated = message == m_message;
        if (repeated && now < m_quiet_until) {
            ++m_held_back;
            return std::nullopt;
        }
        auto line = message;
        if (repeated && m_held_back > 0)
            line += fmt::format(" (ripetuto altre {} volte)", m_held_back);
        m_message = message;
        m_held_back = 0;
        m_quiet_until = now + kRepeatedLogPause;
        return line;
    }

private:
    std::string m_message;
    std::uint64_t m_held_back { 0 };
    std::chrono::steady_clock::time_point m_quiet_until;
};

// A connection task that fails with an exception ends only that connection.
void log_connection_failure(std::exception_ptr failure)
{
    if (!failure)
        return;
    try {
        std::rethrow_exception(failure);
    } catch (std::exception const& error) {
        logging::error(kTarget, std::string("Accesso LAN: connessione terminata con errore: ") + error.what());
    }
}

std::string refusal_text(Refusal refusal, ConnectionCaps caps, asio::ip::address const& peer)
{
    if (refusal == Refusal::AllTaken)
        return fmt::format("Accesso LAN: {} connessioni aperte, nuova connessione chiusa", caps.total);
    return fmt::format("Accesso LAN: {} connessioni aperte da {}, nuova connessione chiusa", caps.per_address, peer.to_string());
}

asio::awaitable<void> serve(asio::strand<asio::any_io_executor> strand, tcp::acceptor listener,
                            std::shared_ptr<asio::ssl::context> tls, std::shared_ptr<web::Router const> router,
                            std::shared_ptr<ShutdownSignal> shutdown, ConnectionCaps caps, std::unique_ptr<IoThreads> io_threads)
{
    memory::bound_kept_free();
    auto const registry = std::make_shared<ConnectionRegistry>(strand, caps);
    auto const lanes = std::make_shared<RequestLanes>(kReadThreads, kChangeThreads, kMostLongAnswers);
    ThrottledLog accept_failures;
    ThrottledLog refused_connections;
    for (;;) {
        auto accepted = co_await (listener.async_accept(asio::any_io_executor(io_threads->next().get_executor()), kTupled)
                                  || shutdown->wait());
        if (accepted.index() == 1)
            break;
        auto [ec, socket] = std::move(std::get<0>(accepted));
        if (ec) {
            if (auto const line = accept_failures.line("Accesso LAN: accept error: " + ec.message()))
                logging::error(kTarget, *line);
            asio::steady_timer pause(strand, kAcceptRetryPause);
            if ((co_await (pause.async_wait(kTupled) || shutdown->wait())).index() == 1)
                break;
            continue;
        }
        auto const peer = socket.remote_endpoint(ec).address();
        if (ec)
            continue;
        // An answer ends with a short TLS record; held back for the client's
        // delayed acknowledgement, it would add 40 ms to every mid-sized answer.
        socket.set_option(tcp::no_delay(true), ec);
        auto connection = std::make_shared<Connection>(std::move(socket), peer, *tls, router, registry, lanes);
        auto const admission = registry->add(connection, peer);
        if (admission.refusal != Refusal::None) {
            if (auto const line = refused_connections.line(refusal_text(admission.refusal, caps, peer)))
                logging::warn(kTarget, *line);
            continue;
        }
        if (admission.displaced) {
            admission.displaced->displace();
            if (auto const line = refused_connections.line("Accesso LAN: posti per connessioni senza token esauriti, chiusa la meno recente"))
                logging::warn(kTarget, *line);
        }
        connection->set_trusted(admission.trusted);
        auto const executor = connection->get_executor();
        asio::co_spawn(executor, Connection::run(std::move(connection)), log_connection_failure);
    }
    beast::error_code ignored;
    listener.close(ignored);
    co_await registry->close_all();
    io_threads->finish();
}

} // namespace

ConnectionCaps default_connection_caps()
{
    rlimit limit {};
    std::size_t total = kMostConnections;
    // Half the files stay for the database, the log, the window and the certificates.
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        total = std::min<std::size_t>(limit.rlim_cur / 2, kMostConnections);
    return { .total = total, .per_address = std::clamp<std::size_t>(total / 4, 1, kMostConnectionsPerAddress) };
}

std::shared_ptr<ShutdownSignal> ShutdownSignal::create(asio::strand<asio::any_io_executor> strand)
{
    return std::shared_ptr<ShutdownSignal>(new ShutdownSignal(std::move(strand)));
}

ShutdownSignal::ShutdownSignal(asio::strand<asio::any_io_executor> strand)
    : m_strand(std::move(strand))
    , m_timer(m_strand, asio::steady_timer::time_point::max())
{
}

void ShutdownSignal::notify()
{
    asio::post(m_strand, [self = shared_from_this()] {
        self->m_notified = true;
        self->m_timer.cancel();
    });
}

asio::awaitable<void> ShutdownSignal::wait()
{
    while (!m_notified) {
        co_await m_timer.async_wait(kTupled);
        auto const state = co_await asio::this_coro::cancellation_state;
        if (state.cancelled() != asio::cancellation_type::none)
            co_return;
    }
}

std::expected<tcp::acceptor, std::string> bind_listener(asio::any_io_executor executor, asio::ip::address_v4 address,
                                                        std::uint16_t port)
{
    tcp::acceptor listener(executor);
    tcp::endpoint const endpoint(address, port);
    beast::error_code ec;
    listener.open(endpoint.protocol(), ec);
    if (!ec)
        listener.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec)
        listener.bind(endpoint, ec);
    if (!ec)
        listener.listen(asio::socket_base::max_listen_connections, ec);
    if (ec)
        return std::unexpected(ec.message());
    return listener;
}

ServeTask spawn_serve(asio::any_io_executor runtime, tcp::acceptor listener, std::shared_ptr<asio::ssl::context> tls,
                      std::shared_ptr<web::Router const> router, ConnectionCaps caps)
{
    auto io_threads = std::make_unique<IoThreads>(io_thread_count());
    auto strand = asio::make_strand(runtime);
    auto shutdown = ShutdownSignal::create(strand);
    auto finished = std::make_shared<std::promise<void>>();
    ServeTask task { shutdown, finished->get_future() };
    asio::co_spawn(strand,
                   serve(strand, std::move(listener), std::move(tls), std::move(router), shutdown, caps, std::move(io_threads)),
                   [finished](std::exception_ptr failure) {
                       if (!failure) {
                           logging::info(kTarget, "Accesso LAN: server fermato");
                       } else {
                           try {
                               std::rethrow_exception(failure);
                           } catch (std::exception const& error) {
                               logging::error(kTarget, std::string("Accesso LAN: server terminato con errore: ") + error.what());
                           }
                       }
                       finished->set_value();
                   });
    return task;
}

} // namespace quorbel::lan_server
