#include "web/connection_registry.hpp"

#include "web/connection.hpp"

#include <boost/asio/post.hpp>

#include <sys/socket.h>

#include <algorithm>
#include <unordered_set>

namespace quorbel::lan_server {

namespace {

using Clock = std::chrono::steady_clock;
using asio::ip::tcp;

// However small the table, this many displaced connections may be closing
// at once, so that a burst of new ones is not refused for them.
constexpr std::size_t kFewestClosing = 64;

// Handshakes may be started at once up to this many after a quiet spell.
constexpr double kHandshakeBurst = 64;

void close_socket(asio::ip::tcp::socket& socket)
{
    beast::error_code ignored;
    socket.close(ignored);
}

// Whether the descriptor is still the socket of this client: a time-out
// closes a connection's socket on its own thread a moment before the
// connection leaves the table, and the system may hand the number on.
bool still_connected_to(int socket, tcp::endpoint const& peer)
{
    tcp::endpoint connected;
    auto length = static_cast<socklen_t>(connected.capacity());
    return ::getpeername(socket, connected.data(), &length) == 0 && connected == peer;
}

} // namespace

ConnectionRegistry::ConnectionRegistry(asio::strand<asio::any_io_executor> serve_strand, ConnectionCaps caps,
                                       Start start)
    : m_strand(serve_strand)
    , m_allowance(kHandshakeBurst)
    , m_refilled(Clock::now())
    , m_refill(serve_strand)
    , m_all_closed(ShutdownSignal::create(serve_strand))
    , m_caps(caps)
    , m_most_untrusted(std::max<std::size_t>(caps.total * 7 / 8, 1))
    // A displaced connection's socket closes within moments of its shutdown;
    // until then these few may count beyond the table.
    , m_most_closing(std::max<std::size_t>(caps.total / 8, kFewestClosing))
    , m_start(std::move(start))
{
}

Admission ConnectionRegistry::add(asio::ip::tcp::socket socket, tcp::endpoint const& remote)
{
    auto const peer = remote.address();
    std::lock_guard lock(m_mutex);
    if (m_stopping) {
        close_socket(socket);
        return { .refusal = Refusal::AllTaken };
    }
    auto const known = m_peers.find(peer);
    if (known != m_peers.end() && known->second.untrusted.size() >= m_caps.per_address) {
        close_socket(socket);
        return { .refusal = Refusal::AddressTaken };
    }
    Admission admission;
    if (m_trusted.size() + m_untrusted.size() >= m_caps.total || m_untrusted.size() >= m_most_untrusted) {
        if (m_untrusted.empty() || m_closing.size() >= m_most_closing) {
            close_socket(socket);
            return { .refusal = Refusal::AllTaken };
        }
        displace(most_held_oldest());
        admission.displaced = true;
    }
    auto& from = m_peers[peer];
    auto const entry = m_untrusted.insert(
        m_untrusted.end(),
        Entry { .peer = peer, .remote = remote, .accepted_at = Clock::now(), .waiting = std::move(socket) });
    attach_to_peer(entry, from, from.untrusted.end());
    ++from.waiting;
    if (!from.in_rotation)
        enqueue(peer, from);
    start_handshakes();
    return admission;
}

void ConnectionRegistry::handshake_ended(Connection const* connection)
{
    std::lock_guard lock(m_mutex);
    auto const place = m_places.find(connection);
    if (place == m_places.end())
        return;
    end_handshake(*place->second);
    start_handshakes();
}

void ConnectionRegistry::remove(Connection const* connection)
{
    std::lock_guard lock(m_mutex);
    if (m_closing.erase(connection) == 0) {
        auto const place = m_places.find(connection);
        if (place == m_places.end())
            return;
        auto const entry = place->second;
        end_handshake(*entry);
        if (entry->token)
            erase_trusted(entry);
        else
            erase_untrusted(entry);
        start_handshakes();
    }
    notify_if_all_closed();
}

void ConnectionRegistry::trust(Connection& connection, std::string const& token_hash)
{
    std::lock_guard lock(m_mutex);
    auto const place = m_places.find(&connection);
    if (place == m_places.end() || (place->second->token && *place->second->token == token_hash))
        return;
    auto const entry = place->second;
    if (entry->token) {
        if (--m_per_token[*entry->token] == 0)
            m_per_token.erase(*entry->token);
        m_trusted.splice(m_trusted.end(), m_trusted, entry);
    } else {
        auto const peer = m_peers.find(entry->peer);
        detach_from_peer(entry, peer->second);
        forget_peer_if_unused(peer);
        m_trusted.splice(m_trusted.end(), m_untrusted, entry);
    }
    entry->token = token_hash;
    connection.set_trusted(true);
    if (++m_per_token[token_hash] <= m_caps.per_token)
        return;
    // The token's oldest connection gives its trust up to this one.
    auto const oldest = std::ranges::find_if(m_trusted, [&](Entry const& held) { return held.token == token_hash; });
    demote(oldest);
}

std::vector<std::string> ConnectionRegistry::trusted_tokens() const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> tokens;
    for (auto const& [token, count] : m_per_token)
        tokens.push_back(token);
    return tokens;
}

void ConnectionRegistry::withdraw(std::vector<std::string> const& token_hashes)
{
    if (token_hashes.empty())
        return;
    std::unordered_set<std::string> const unusable(token_hashes.begin(), token_hashes.end());
    std::lock_guard lock(m_mutex);
    for (auto entry = m_trusted.begin(); entry != m_trusted.end();) {
        auto const next = std::next(entry);
        if (unusable.contains(*entry->token))
            demote(entry);
        entry = next;
    }
}

void ConnectionRegistry::close_overdue()
{
    std::lock_guard lock(m_mutex);
    auto const overdue = Clock::now() - kHandshakeBudget;
    for (auto entry = m_untrusted.begin(); entry != m_untrusted.end() && entry->accepted_at < overdue;) {
        auto const next = std::next(entry);
        if (entry->waiting)
            displace(entry);
        entry = next;
    }
}

// Takes the connection out of the table: a waiting socket is closed here, a
// running connection's socket is shut down, so that whatever it waits on
// ends now, and it counts as closing until its task has closed it.
void ConnectionRegistry::displace(Entries::iterator entry)
{
    if (entry->waiting) {
        close_socket(*entry->waiting);
    } else {
        if (still_connected_to(entry->socket, entry->remote))
            ::shutdown(entry->socket, SHUT_RDWR);
        end_handshake(*entry);
        m_closing.insert(entry->key);
    }
    erase_untrusted(entry);
}

void ConnectionRegistry::erase_untrusted(Entries::iterator entry)
{
    auto const peer = m_peers.find(entry->peer);
    if (entry->waiting)
        --peer->second.waiting;
    detach_from_peer(entry, peer->second);
    forget_peer_if_unused(peer);
    m_places.erase(entry->key);
    m_untrusted.erase(entry);
}

void ConnectionRegistry::erase_trusted(Entries::iterator entry)
{
    if (--m_per_token[*entry->token] == 0)
        m_per_token.erase(*entry->token);
    m_places.erase(entry->key);
    m_trusted.erase(entry);
}

void ConnectionRegistry::end_handshake(Entry& entry)
{
    if (!entry.handshaking)
        return;
    entry.handshaking = false;
    --m_handshaking;
    auto const peer = m_peers.find(entry.peer);
    --peer->second.handshaking;
    if (peer->second.waiting > 0 && !peer->second.in_rotation)
        enqueue(entry.peer, peer->second);
    forget_peer_if_unused(peer);
}

// Addresses with no handshake running come first: a tablet's first
// connection is handshaken at the next turn, whatever runs for a flood.
void ConnectionRegistry::enqueue(asio::ip::address const& address, Peer& peer)
{
    peer.in_rotation = true;
    (peer.handshaking == 0 ? m_fresh : m_rotation).push_back(address);
}

// A trusted connection becomes the first to give its place up, and is asked
// to close.
void ConnectionRegistry::demote(Entries::iterator entry)
{
    if (--m_per_token[*entry->token] == 0)
        m_per_token.erase(*entry->token);
    entry->token.reset();
    auto& peer = m_peers[entry->peer];
    m_untrusted.splice(m_untrusted.begin(), m_trusted, entry);
    attach_to_peer(entry, peer, peer.untrusted.begin());
    if (auto const connection = entry->connection.lock()) {
        connection->set_trusted(false);
        connection->request_stop();
    }
}

// The address holding the most connections without a token gives its
// oldest up: a flood from a few addresses, however fast, never displaces a
// tablet's connection waiting on an address of its own.
ConnectionRegistry::Entries::iterator ConnectionRegistry::most_held_oldest()
{
    return m_peers.at(std::prev(m_by_holding.end())->second).untrusted.front();
}

void ConnectionRegistry::attach_to_peer(Entries::iterator entry, Peer& peer,
                                        std::list<Entries::iterator>::iterator before)
{
    m_by_holding.erase({ peer.untrusted.size(), entry->peer });
    m_at_peer[&*entry] = peer.untrusted.insert(before, entry);
    m_by_holding.insert({ peer.untrusted.size(), entry->peer });
}

void ConnectionRegistry::detach_from_peer(Entries::iterator entry, Peer& peer)
{
    m_by_holding.erase({ peer.untrusted.size(), entry->peer });
    peer.untrusted.erase(m_at_peer.at(&*entry));
    m_at_peer.erase(&*entry);
    if (!peer.untrusted.empty())
        m_by_holding.insert({ peer.untrusted.size(), entry->peer });
}

void ConnectionRegistry::forget_peer_if_unused(std::map<asio::ip::address, Peer>::iterator peer)
{
    auto const& held = peer->second;
    if (held.untrusted.empty() && held.handshaking == 0 && !held.in_rotation)
        m_peers.erase(peer);
}

// Starts handshakes while there is room: one at a time for each address in
// turn, none for an address with its share running, none beyond the rate.
void ConnectionRegistry::start_handshakes()
{
    if (m_stopping)
        return;
    refill_allowance(Clock::now());
    while (m_handshaking < m_caps.handshakes && m_allowance >= 1 && (!m_fresh.empty() || !m_rotation.empty())) {
        auto& queue = m_fresh.empty() ? m_rotation : m_fresh;
        auto const address = queue.front();
        queue.pop_front();
        auto const peer = m_peers.find(address);
        if (peer == m_peers.end())
            continue;
        // Still in turn while its oldest is started, so that it stays known.
        auto& turn = peer->second;
        auto const has_room = [&] { return turn.waiting > 0 && turn.handshaking < m_caps.handshakes_per_address; };
        if (has_room() && start_oldest_waiting(turn))
            m_allowance -= 1;
        if (has_room()) {
            enqueue(address, turn);
        } else {
            turn.in_rotation = false;
            forget_peer_if_unused(peer);
        }
    }
    if (m_allowance < 1 && (!m_fresh.empty() || !m_rotation.empty()))
        schedule_refill();
}

// A socket that waited past its budget is closed instead.
bool ConnectionRegistry::start_oldest_waiting(Peer& peer)
{
    auto const overdue = Clock::now() - kHandshakeBudget;
    for (auto at = peer.untrusted.begin(); at != peer.untrusted.end() && peer.waiting > 0;) {
        auto const entry = *at;
        ++at;
        if (!entry->waiting)
            continue;
        if (entry->accepted_at < overdue) {
            displace(entry);
            continue;
        }
        auto socket = std::move(*entry->waiting);
        entry->waiting.reset();
        --peer.waiting;
        entry->socket = socket.native_handle();
        auto connection = m_start(std::move(socket), entry->accepted_at + kHandshakeBudget, shared_from_this());
        entry->key = connection.get();
        entry->connection = connection;
        entry->handshaking = true;
        m_places[entry->key] = entry;
        ++m_handshaking;
        ++peer.handshaking;
        return true;
    }
    return false;
}

void ConnectionRegistry::refill_allowance(Clock::time_point now)
{
    std::chrono::duration<double> const since = now - m_refilled;
    m_refilled = now;
    m_allowance = std::min(kHandshakeBurst, m_allowance + since.count() * m_caps.handshakes_per_second);
}

void ConnectionRegistry::schedule_refill()
{
    if (m_refill_armed)
        return;
    m_refill_armed = true;
    auto const wait = std::chrono::duration<double>((1 - m_allowance) / m_caps.handshakes_per_second);
    asio::post(m_strand, [self = shared_from_this(), wait] {
        self->m_refill.expires_after(std::chrono::duration_cast<Clock::duration>(wait));
        self->m_refill.async_wait([self](beast::error_code const&) {
            std::lock_guard lock(self->m_mutex);
            self->m_refill_armed = false;
            self->start_handshakes();
        });
    });
}

void ConnectionRegistry::notify_if_all_closed()
{
    if (m_stopping && size() == 0)
        m_all_closed->notify();
}

asio::awaitable<void> ConnectionRegistry::close_all()
{
    std::vector<std::shared_ptr<Connection>> open;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_refill.cancel();
        for (auto entry = m_untrusted.begin(); entry != m_untrusted.end();) {
            auto const next = std::next(entry);
            if (entry->waiting)
                displace(entry);
            entry = next;
        }
        m_fresh.clear();
        m_rotation.clear();
        for (auto const* entries : { &m_trusted, &m_untrusted }) {
            for (auto const& entry : *entries) {
                if (auto live = entry.connection.lock())
                    open.push_back(std::move(live));
            }
        }
        notify_if_all_closed();
    }
    for (auto const& connection : open)
        connection->request_stop();
    open.clear();
    co_await m_all_closed->wait();
}

} // namespace quorbel::lan_server
