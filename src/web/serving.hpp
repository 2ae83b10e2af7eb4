#pragma once

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/http/verb.hpp>

#include <string_view>

// What the parts of the LAN server's serve task share.
namespace quorbel::lan_server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

inline constexpr std::string_view kServeLogTarget = "quorbel_lib::web::lan_server";

// The serve task's awaited operations answer their error with their result
// instead of throwing it.
inline constexpr auto kTupled = asio::as_tuple(asio::use_awaitable);

} // namespace quorbel::lan_server
