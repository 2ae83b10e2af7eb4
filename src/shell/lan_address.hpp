#pragma once

#include <boost/asio/ip/address_v4.hpp>

#include <expected>
#include <set>
#include <string>
#include <string_view>

namespace quorbel::platform {

// The interfaces of the default routes (destination 0.0.0.0) in the text of
// /proc/net/route.
std::set<std::string, std::less<>> default_route_interfaces(std::string_view route_table);

// The first IPv4 address, in the order the system lists the adapters, of an
// adapter that carries a default route.
std::expected<boost::asio::ip::address_v4, std::string> lan_ip();

} // namespace quorbel::platform
