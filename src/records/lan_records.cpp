/*
 * Compiles the JSON of the LAN records and writes the server status, a variant, by hand.
 */
#include "records/lan_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

namespace {

// Joins several lambdas into one callable, so that std::visit picks the overload for the
// alternative held.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};

} // namespace

nlohmann::ordered_json to_json(LanStatus const& status)
{
    using Json = nlohmann::ordered_json;
    return std::visit(Overloaded {
                          [](LanStatusOff const&) { return Json("off"); },
                          [](LanStatusRunning const& running) {
                              // A braced pair that starts with a string becomes an object member,
                              // giving {"running":{"url":...}}.
                              return Json { { "running", Json { { "url", running.url } } } };
                          },
                          [](LanStatusError const& error) {
                              return Json { { "error", Json { { "message", error.message } } } };
                          },
                      },
                      status);
}

QUORBEL_JSON_READ_HERE(AuthRequest)
QUORBEL_JSON_WRITTEN_HERE(NewAccessToken, AccessTokenInfo, AuthResponse)

} // namespace quorbel
