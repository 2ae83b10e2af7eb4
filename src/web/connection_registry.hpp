#pragma once

#include "web/serve.hpp"
#include "web/serving.hpp"

#include <boost/asio/ip/address.hpp>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace quorbel::lan_server {

class Connection;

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

} // namespace quorbel::lan_server
