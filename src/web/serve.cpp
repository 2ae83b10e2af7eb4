#include "web/serve.hpp"

#include "ground/logging.hpp"
#include "ground/memory.hpp"
#include "web/connection.hpp"
#include "web/connection_registry.hpp"
#include "web/io_threads.hpp"
#include "web/request_lanes.hpp"
#include "web/serving.hpp"
#include "web/throttled_log.hpp"
#include "services/access_token_service.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>

#include <fmt/format.h>
#include <sys/resource.h>

#include <algorithm>
#include <thread>

namespace quorbel::lan_server {

namespace {

using namespace asio::experimental::awaitable_operators;
using asio::ip::tcp;
using std::chrono_literals::operator""ms;

constexpr auto kAcceptRetryPause = 50ms;
constexpr auto kTrustCheckPeriod = std::chrono::seconds(1);
// Far more than the tablets of a business open; the open-file limit may lower
// it. One address gets a quarter at most: a browser opens a handful.
constexpr std::size_t kMostConnections = 4096;
constexpr std::size_t kMostConnectionsPerAddress = 128;
// The threads that run the handlers of requests that only read, and of those
// that change data. Most readers wait on the pool's five connections; more
// threads than those keep a few slow readers from holding up the quick ones.
// Changes wait for the database's one writer, and those waiting together are
// committed together: a group can be no larger than the threads waiting, so
// there is one for each tablet of a busy business.
constexpr std::size_t kReadThreads = 32;
constexpr std::size_t kChangeThreads = 64;
// Long answers are made this many at once; each holds its whole list while
// its client takes it, so more would let a few clients that read slowly
// fill the memory. A client that stops reading loses its turn within
// seconds (see Connection), so a few such cannot hold up the others' lists;
// the others wait their turn unread, for a limited time.
constexpr std::size_t kMostLongAnswers = 4;
constexpr std::size_t kMostIoThreads = 8;

std::size_t io_thread_count()
{
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, kMostIoThreads);
}

// A connection task that fails with an exception ends only that connection.
void log_connection_failure(std::exception_ptr failure)
{
    if (!failure)
        return;
    try {
        std::rethrow_exception(failure);
    } catch (std::exception const& error) {
        logging::error(kServeLogTarget, std::string("Accesso LAN: connessione terminata con errore: ") + error.what());
    }
}

std::string refusal_text(Refusal refusal, ConnectionCaps caps, asio::ip::address const& peer)
{
    if (refusal == Refusal::AllTaken)
        return fmt::format("Accesso LAN: {} connessioni aperte, nuova connessione chiusa", caps.total);
    return fmt::format("Accesso LAN: {} connessioni aperte da {}, nuova connessione chiusa", caps.per_address,
                       peer.to_string());
}

// The maker of the registry's connections.
ConnectionRegistry::Start starter(std::shared_ptr<asio::ssl::context> tls, std::shared_ptr<web::Router const> router,
                                  std::shared_ptr<RequestLanes> lanes)
{
    return [tls = std::move(tls), router = std::move(router),
            lanes = std::move(lanes)](tcp::socket socket, std::chrono::steady_clock::time_point deadline,
                                      std::shared_ptr<ConnectionRegistry> registry) {
        auto connection = std::make_shared<Connection>(std::move(socket), *tls, router, std::move(registry), lanes,
                                                       deadline);
        // Posted: the registry starts connections while it holds its lock,
        // which the new task takes too, perhaps on this very thread.
        asio::post(connection->get_executor(), [connection] {
            asio::co_spawn(connection->get_executor(), Connection::run(connection), log_connection_failure);
        });
        return connection;
    };
}

// Once a second: sockets that waited past their handshake budget are closed,
// and connections trusted for a token that is no longer usable (revoked,
// expired, its user deactivated) lose their trust. A token that cannot be
// checked just now (the database closed for a restore) keeps its trust.
asio::awaitable<void> keep_trust_current(asio::strand<asio::any_io_executor> strand,
                                         std::shared_ptr<ConnectionRegistry> registry,
                                         std::shared_ptr<RequestLanes> lanes,
                                         std::shared_ptr<access_token_service::TokenCache> tokens,
                                         std::shared_ptr<ShutdownSignal> shutdown)
{
    for (;;) {
        asio::steady_timer pause(strand, kTrustCheckPeriod);
        if ((co_await (pause.async_wait(kTupled) || shutdown->wait())).index() == 1)
            co_return;
        registry->close_overdue();
        auto held = registry->trusted_tokens();
        if (held.empty())
            continue;
        auto unusable = co_await on_lane(lanes->lane_for(http::verb::get), [&] {
            std::vector<std::string> found;
            for (auto& token : held) {
                if (auto const owner = tokens->validate_hash(token); owner && !*owner)
                    found.push_back(std::move(token));
            }
            return found;
        });
        registry->withdraw(unusable);
    }
}

asio::awaitable<void> serve(asio::strand<asio::any_io_executor> strand, tcp::acceptor listener,
                            std::shared_ptr<asio::ssl::context> tls, std::shared_ptr<web::Router const> router,
                            std::shared_ptr<ShutdownSignal> shutdown, ConnectionCaps caps,
                            std::unique_ptr<IoThreads> io_threads)
{
    memory::bound_kept_free();
    auto const lanes = std::make_shared<RequestLanes>(kReadThreads, kChangeThreads, kMostLongAnswers);
    auto const tokens = router->state().tokens;
    auto const registry = std::make_shared<ConnectionRegistry>(strand, caps, starter(tls, router, lanes));
    auto const trust_checked = ShutdownSignal::create(strand);
    asio::co_spawn(strand, keep_trust_current(strand, registry, lanes, tokens, shutdown),
                   [trust_checked](std::exception_ptr) { trust_checked->notify(); });
    ThrottledLog accept_failures;
    ThrottledLog refused_connections;
    for (;;) {
        auto accepted = co_await (
            listener.async_accept(asio::any_io_executor(io_threads->next().get_executor()), kTupled)
            || shutdown->wait());
        if (accepted.index() == 1)
            break;
        auto [ec, socket] = std::move(std::get<0>(accepted));
        if (ec) {
            if (auto const line = accept_failures.line("Accesso LAN: accept error: " + ec.message()))
                logging::error(kServeLogTarget, *line);
            asio::steady_timer pause(strand, kAcceptRetryPause);
            if ((co_await (pause.async_wait(kTupled) || shutdown->wait())).index() == 1)
                break;
            continue;
        }
        auto const remote = socket.remote_endpoint(ec);
        if (ec)
            continue;
        auto const peer = remote.address();
        // An answer ends with a short TLS record; held back for the client's
        // delayed acknowledgement, it would add 40 ms to every mid-sized answer.
        socket.set_option(tcp::no_delay(true), ec);
        auto const admission = registry->add(std::move(socket), remote);
        if (admission.refusal != Refusal::None) {
            if (auto const line = refused_connections.line(refusal_text(admission.refusal, caps, peer)))
                logging::warn(kServeLogTarget, *line);
        } else if (admission.displaced) {
            if (auto const line = refused_connections.line(
                    "Accesso LAN: posti per connessioni senza token esauriti, chiusa la meno recente"))
                logging::warn(kServeLogTarget, *line);
        }
    }
    beast::error_code ignored;
    listener.close(ignored);
    co_await registry->close_all();
    co_await trust_checked->wait();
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

void fit_open_file_limit()
{
    rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return;
    auto const wanted = static_cast<rlim_t>(2 * kMostConnections);
    if (limit.rlim_cur >= wanted)
        return;
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
    setrlimit(RLIMIT_NOFILE, &limit);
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
    asio::co_spawn(
        strand,
        serve(strand, std::move(listener), std::move(tls), std::move(router), shutdown, caps, std::move(io_threads)),
        [finished](std::exception_ptr failure) {
            if (!failure) {
                logging::info(kServeLogTarget, "Accesso LAN: server fermato");
            } else {
                try {
                    std::rethrow_exception(failure);
                } catch (std::exception const& error) {
                    logging::error(kServeLogTarget,
                                   std::string("Accesso LAN: server terminato con errore: ") + error.what());
                }
            }
            finished->set_value();
        });
    return task;
}

} // namespace quorbel::lan_server
