#pragma once

#include "web/reply.hpp"
#include "web/web_state.hpp"

#include <boost/url/url_view.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

namespace quorbel::web {

// Whether a request's Bearer token was accepted, and which (its hash_token):
// its connection then counts as a client that proved that token, as long as
// the token stays usable. Set by the token check, which may run on another
// thread than the connection's.
class TokenProof {
public:
    void accept(std::string token_hash)
    {
        m_token_hash = std::move(token_hash);
        m_accepted.store(true, std::memory_order_release);
    }
    bool accepted() const { return m_accepted.load(std::memory_order_acquire); }
    // Only once accepted.
    std::string const& token_hash() const { return m_token_hash; }

private:
    std::string m_token_hash;
    std::atomic<bool> m_accepted { false };
};

// What the router hands to the extractors of the route it matched.
struct RequestParts {
    RequestHead const& head;
    boost::urls::url_view target;
    WebState const& state;
    // The text of the pattern's one parameter as sent (still percent-encoded),
    // with the name the route gives it; both empty for a pattern without one.
    std::string_view path_param;
    std::string_view path_param_name;
    TokenProof& proof;
};

// The most a route reads as its body once the token of the request has been
// accepted, and the most the server takes from a client without one: a
// token check needs a few hundred bytes.
inline constexpr std::uint64_t kBodyLimit = 2 * 1024 * 1024;
inline constexpr std::uint64_t kBodyLimitWithoutToken = 4 * 1024;

// A route that still needs the body: called with the head it accepted and the
// whole body once read within `body_limit`, or with none when the body was
// over that limit.
struct BodyHandler {
    std::uint64_t body_limit;
    std::function<Response(RequestHead const& head, std::optional<std::string> body)> handle;
    // Whether `handle` may wait on the database, and so must not run on an
    // I/O thread.
    bool waits_on_database { false };
};

// The work of a route that may wait on the database, to run off the I/O
// threads while the request head lives; it answers one of the other steps.
struct Deferred;

// What a route makes of a request head: the finished reply (any body is then
// read and discarded), the step that reads the body first, or the work that
// decides between them off the I/O threads.
using Step = std::variant<Response, BodyHandler, Deferred>;

struct Deferred {
    std::function<Step()> run;
};

using Endpoint = std::function<Step(RequestParts const&)>;

} // namespace quorbel::web
