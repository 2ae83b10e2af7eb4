#pragma once

#include "host_shell.hpp"
#include "shell/assets.hpp"
#include "shell/page_bridge.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace quorbel::page_host {

class Session;

// The test host's HTTP side, on 127.0.0.1 only: the embedded pages with the
// page interface injected, the page bridge, the event streams and the test's
// controls. Every request without the run's secret header is refused.
class HttpServer {
public:
    HttpServer(boost::asio::io_context& io, std::string secret, shell::PageBridge& bridge, HostShell& shell);

    unsigned short port() const;
    std::string const& secret() const { return m_secret; }
    void start();
    void stop();

    // Queues one JSON line for every event stream of the window.
    void send_to_streams(std::string const& label, nlohmann::ordered_json const& line);

    bool authorised(std::string_view secret) const;
    // The page with the page interface put at the start of its head, and the
    // page's policy, which admits that one inline script by its hash.
    struct Page {
        std::string html;
        std::string policy;
    };
    Page page_with_interface(std::string html, std::string const& label) const;
    shell::PageBridge& bridge() { return m_bridge; }
    HostShell& shell() { return m_shell; }
    assets::AssetTable const& assets() const { return m_assets; }

    void add_stream(std::string const& label, std::shared_ptr<Session> const& session);
    void remove_stream(std::string const& label, Session* session);

private:
    void accept();

    boost::asio::io_context& m_io;
    boost::asio::ip::tcp::acceptor m_acceptor;
    std::string m_secret;
    shell::PageBridge& m_bridge;
    HostShell& m_shell;
    assets::AssetTable m_assets;
    std::string m_page_interface;
    std::string m_http_transport;
    std::mutex m_streams_mutex;
    std::multimap<std::string, std::weak_ptr<Session>> m_streams;
};

} // namespace quorbel::page_host
