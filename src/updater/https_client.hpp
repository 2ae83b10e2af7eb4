#pragma once

#include <boost/url/url_view.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace quorbel::updater {

struct ResponseHead {
    unsigned status { 0 };
    // The status with its standard reason, for example "404 Not Found".
    std::string status_text;
    std::optional<std::uint64_t> content_length;
};

struct FetchHandlers {
    // Called once the response headers are in; an error ends the fetch.
    std::function<std::expected<void, std::string>(ResponseHead const&)> on_head;
    // Called for each piece of the body as it arrives; an error ends the fetch.
    std::function<std::expected<void, std::string>(std::span<char const>)> on_body;
};

// One GET of an https address, verifying the server's certificate and name
// against the system's trusted authorities. Each step (connect, handshake,
// each read) gives up after 30 s without progress, and the whole fetch at
// `deadline`, however steadily a slow server sends. Blocks the calling thread.
std::expected<void, std::string> https_get(boost::urls::url_view url, FetchHandlers const& handlers,
                                           std::chrono::steady_clock::time_point deadline);

} // namespace quorbel::updater
