#pragma once

#include "web/router.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include <cstdint>
#include <expected>
#include <future>
#include <memory>
#include <string>

namespace quorbel::lan_server {

// A one-shot signal for the coroutines of one strand. It keeps its permit:
// waiting after the signal was given completes at once.
class ShutdownSignal : public std::enable_shared_from_this<ShutdownSignal> {
public:
    static std::shared_ptr<ShutdownSignal> create(boost::asio::strand<boost::asio::any_io_executor> strand);

    // From any thread.
    void notify();
    // Only from a coroutine running on the signal's strand.
    boost::asio::awaitable<void> wait();

private:
    explicit ShutdownSignal(boost::asio::strand<boost::asio::any_io_executor> strand);

    boost::asio::strand<boost::asio::any_io_executor> m_strand;
    boost::asio::steady_timer m_timer;
    bool m_notified { false };
};

// A serve task started by spawn_serve: the signal that stops it, and the
// future that becomes ready once it has ended.
struct ServeTask {
    std::shared_ptr<ShutdownSignal> shutdown;
    std::future<void> finished;
};

// A listening TCP socket, or the system's text of why the address cannot be
// bound (a port already in use among them).
std::expected<boost::asio::ip::tcp::acceptor, std::string> bind_listener(boost::asio::any_io_executor executor,
                                                                         boost::asio::ip::address_v4 address,
                                                                         std::uint16_t port);

// How many LAN connections may be open at once: in all, within the open-file
// limit, so that a flood of them leaves the program its own files; from one
// client address without a token, and for one token, well below that, so
// that one client cannot take them all. Connections of clients that proved
// no token may take 7/8 of the total at most. How many TLS handshakes may
// run at once, in all and from one address, and how many may start in a
// second: a handshake costs the server a key agreement and a signature.
struct ConnectionCaps {
    std::size_t total;
    std::size_t per_address;
    std::size_t per_token { 64 };
    std::size_t handshakes { 1024 };
    std::size_t handshakes_per_address { 4 };
    double handshakes_per_second { 500 };
};
ConnectionCaps default_connection_caps();

// Raises the process's soft limit of open files, as far as the hard limit
// lets it, to fit a full table of connections beside the program's own files.
void fit_open_file_limit();

// Serves HTTPS on the listener until the signal: each connection does its TLS
// handshake and its requests on a task of its own, so a slow or silent client
// holds up only itself. After the signal the listener closes, idle kept-alive
// connections close at once, requests in progress are answered first, and
// the task ends when the last connection has closed. A client that proved no
// token gets one answer per connection and a few seconds for each step; once
// a request's token is accepted, its connection is trusted for that token
// until the token is revoked or expires (checked every second). Handshakes
// take their turns as ConnectionRegistry says. A connection that finds no
// room takes the place of the oldest untrusted one; one beyond the cap of its
// address, or with every place trusted, is closed as soon as it is accepted.
// Long answers are made at the pace their clients read them, a few at once.
// The runtime only accepts: the connections run on I/O threads of the
// server's own, and the handlers that may wait on the database off those.
// Throws std::system_error when the threads or their descriptors cannot be
// had.
ServeTask spawn_serve(boost::asio::any_io_executor runtime, boost::asio::ip::tcp::acceptor listener,
                      std::shared_ptr<boost::asio::ssl::context> tls, std::shared_ptr<web::Router const> router,
                      ConnectionCaps caps = default_connection_caps());

} // namespace quorbel::lan_server
