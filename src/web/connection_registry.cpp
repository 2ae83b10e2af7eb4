#include "web/connection_registry.hpp"

#include "web/connection.hpp"

#include <vector>

namespace quorbel::lan_server {

namespace {

// How long an address that proved a token keeps its connections trusted.
constexpr auto kTrustedAddressFor = std::chrono::hours(1);

} // namespace

Admission ConnectionRegistry::add(std::shared_ptr<Connection> const& connection, asio::ip::address const& peer)
{
    std::lock_guard lock(m_mutex);
    if (auto const from_peer = m_per_peer.find(peer);
        from_peer != m_per_peer.end() && from_peer->second >= m_caps.per_address)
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
    entries.push_back(
        { .connection = connection, .key = connection.get(), .peer = peer, .trusted = admission.trusted });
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

} // namespace quorbel::lan_server
