#pragma once

#include "web/serve.hpp"
#include "web/serving.hpp"

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quorbel::lan_server {

class Connection;

// Why a new connection was refused.
enum class Refusal {
    None,
    AllTaken,
    AddressTaken,
};

// What became of a new connection: refused, or taken in, in place of the
// oldest connection without a token when `displaced`.
struct Admission {
    Refusal refusal { Refusal::None };
    bool displaced { false };
};

// A client must finish its TLS handshake within these few seconds of being
// accepted, its wait for a turn included.
inline constexpr std::chrono::seconds kHandshakeBudget { 5 };

// The open connections of one serve task, every one of them a descriptor:
// the table never holds more than its caps, and a connection leaves it only
// once its socket is closed (a displaced one counts apart until then).
//
// A new connection waits here, as a bare socket, for its turn to handshake:
// a bounded number of handshakes run at once, a few per address, started in
// turn among the addresses waiting (those with none running first) and no
// faster than a set rate, so that a
// flood of hellos from many addresses neither takes the server's CPU nor
// keeps a tablet on a fresh address waiting behind it.
//
// A connection whose request showed an accepted token is trusted for that
// token, as long as the token stays usable (see withdraw); a few connections
// per token at most, the oldest giving its trust up to a newer one.
// Connections without a token may fill only part of the table, a few per
// address, and a new connection that finds no room displaces the oldest of
// those of the address holding the most: a waiting one is closed at once, a
// running one has its socket shut down.
class ConnectionRegistry : public std::enable_shared_from_this<ConnectionRegistry> {
public:
    // Makes the connection of an accepted socket whose turn to handshake has
    // come and starts its task; the handshake must end by the deadline.
    using Start = std::function<std::shared_ptr<Connection>(asio::ip::tcp::socket socket,
                                                            std::chrono::steady_clock::time_point deadline,
                                                            std::shared_ptr<ConnectionRegistry> registry)>;

    ConnectionRegistry(asio::strand<asio::any_io_executor> serve_strand, ConnectionCaps caps, Start start);

    // On the serve strand.
    Admission add(asio::ip::tcp::socket socket, asio::ip::tcp::endpoint const& remote);
    // From the connection's thread, once its handshake has ended either way.
    void handshake_ended(Connection const* connection);
    // From the connection's thread, just before it closes its socket.
    void remove(Connection const* connection);
    // The connection's request carried this accepted token.
    void trust(Connection& connection, std::string const& token_hash);
    // The tokens that trusted connections hold now.
    std::vector<std::string> trusted_tokens() const;
    // These tokens are no longer usable: their connections lose their trust
    // and close, at once when idle, after their answer otherwise.
    void withdraw(std::vector<std::string> const& token_hashes);
    // Closes the sockets that waited past their handshake budget.
    void close_overdue();

    bool stopping() const
    {
        std::lock_guard lock(m_mutex);
        return m_stopping;
    }

    // Asks every connection to finish and waits until the last has closed.
    asio::awaitable<void> close_all();

private:
    struct Entry {
        asio::ip::address peer;
        asio::ip::tcp::endpoint remote;
        std::chrono::steady_clock::time_point accepted_at;
        // Until its turn to handshake comes.
        std::optional<asio::ip::tcp::socket> waiting;
        // Once running.
        std::weak_ptr<Connection> connection {};
        Connection const* key { nullptr };
        int socket { -1 };
        bool handshaking { false };
        // Trusted for this token.
        std::optional<std::string> token {};
    };
    using Entries = std::list<Entry>;
    struct Peer {
        // Its connections without a token, oldest first.
        std::list<Entries::iterator> untrusted;
        std::size_t waiting { 0 };
        std::size_t handshaking { 0 };
        bool in_rotation { false };
    };

    std::size_t size() const { return m_trusted.size() + m_untrusted.size() + m_closing.size(); }
    void displace(Entries::iterator entry);
    void erase_untrusted(Entries::iterator entry);
    void erase_trusted(Entries::iterator entry);
    void end_handshake(Entry& entry);
    void demote(Entries::iterator entry);
    void forget_peer_if_unused(std::map<asio::ip::address, Peer>::iterator peer);
    Entries::iterator most_held_oldest();
    void attach_to_peer(Entries::iterator entry, Peer& peer, std::list<Entries::iterator>::iterator before);
    void detach_from_peer(Entries::iterator entry, Peer& peer);
    void enqueue(asio::ip::address const& address, Peer& peer);
    void start_handshakes();
    bool start_oldest_waiting(Peer& peer);
    void refill_allowance(std::chrono::steady_clock::time_point now);
    void schedule_refill();
    void notify_if_all_closed();

    asio::strand<asio::any_io_executor> m_strand;
    mutable std::mutex m_mutex;
    // Each in the order they came (or were trusted), so the oldest without a
    // token is the first to give its place up; a flood turns the table over
    // thousands of times a second, so each step takes constant time.
    Entries m_trusted;
    Entries m_untrusted;
    std::unordered_map<Connection const*, Entries::iterator> m_places;
    std::unordered_map<Entry const*, std::list<Entries::iterator>::iterator> m_at_peer;
    // Displaced, their sockets shut down but not yet closed.
    std::unordered_set<Connection const*> m_closing;
    std::map<asio::ip::address, Peer> m_peers;
    // The addresses by how many connections without a token they hold.
    std::set<std::pair<std::size_t, asio::ip::address>> m_by_holding;
    // The addresses with a connection waiting for a handshake, in turn:
    // those with none running, then the others.
    std::deque<asio::ip::address> m_fresh;
    std::deque<asio::ip::address> m_rotation;
    std::unordered_map<std::string, std::size_t> m_per_token;
    std::size_t m_handshaking { 0 };
    // Handshakes that may start now, refilled at the set rate.
    double m_allowance;
    std::chrono::steady_clock::time_point m_refilled;
    asio::steady_timer m_refill;
    bool m_refill_armed { false };
    bool m_stopping { false };
    std::shared_ptr<ShutdownSignal> m_all_closed;
    ConnectionCaps m_caps;
    std::size_t m_most_untrusted;
    std::size_t m_most_closing;
    Start m_start;
};

} // namespace quorbel::lan_server
