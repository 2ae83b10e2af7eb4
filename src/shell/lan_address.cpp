/*
 * Finds this machine's IPv4 address on an adapter that has a default route. lan_ip reads the
 * kernel's route table, default_route_interfaces picks the adapter names out of it, and the
 * system's address list is searched for the first match. Nothing is cached, so each call sees the
 * network as it is then.
 */
#include "shell/lan_address.hpp"

#include "shell_interface/shell.hpp"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <fstream>
#include <memory>
#include <sstream>

namespace quorbel::platform {

namespace {

constexpr char const* kRouteTable = "/proc/net/route";

std::expected<std::string, std::string> read_route_table()
{
    std::ifstream file(kRouteTable);
    std::ostringstream content;
    // An empty table counts as unreadable too, since inserting no characters sets the fail bit on
    // content.
    if (!file || !(content << file.rdbuf()))
        return std::unexpected(std::string("tabella di routing non leggibile (") + kRouteTable + ")");
    return content.str();
}

} // namespace

std::set<std::string, std::less<>> default_route_interfaces(std::string_view route_table)
{
    std::set<std::string, std::less<>> interfaces;
    std::istringstream lines { std::string(route_table) };
    std::string line;
    std::getline(lines, line); // column titles
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string interface;
        std::string destination;
        // Addresses in this table are hexadecimal: a row starting with eth0 00000000 adds eth0,
        // one starting with eth0 0000A8C0 does not. Several default rows for one adapter collapse
        // in the set.
        if (fields >> interface >> destination && destination == "00000000")
            interfaces.insert(interface);
    }
    return interfaces;
}

std::expected<boost::asio::ip::address_v4, std::string> lan_ip()
{
    auto const table = read_route_table();
    if (!table)
        return std::unexpected(table.error());
    auto const interfaces = default_route_interfaces(*table);
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return std::unexpected(std::string("elenco delle interfacce di rete non disponibile"));
    std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> const owned(list, freeifaddrs);
    for (auto const* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // An adapter without an address has a null ifa_addr, so that test must come first.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET
            || !interfaces.contains(entry->ifa_name))
            continue;
        auto const* address = reinterpret_cast<sockaddr_in const*>(entry->ifa_addr);
        return boost::asio::ip::address_v4(ntohl(address->sin_addr.s_addr));
    }
    return std::unexpected(std::string("nessun indirizzo IPv4 su una scheda di rete con rotta predefinita"));
}

} // namespace quorbel::platform

namespace quorbel {

std::expected<boost::asio::ip::address_v4, std::string> Shell::lan_address() const { return platform::lan_ip(); }

} // namespace quorbel
