/*
 * Stores bound routes in a tree with one level per path segment and answers request heads by
 * walking it. Binding cuts a pattern into segments, creates the nodes it lacks and records the
 * endpoint under its method; a request's path is cut by the same function, so both sides agree on
 * empty segments. The tree holds indexes into the route list, and requests receive views into that
 * list, so binding must be finished before requests are served.
 */
#include "web/router.hpp"

#include "ground/fatal_fault.hpp"
#include "web/static_files.hpp"

#include <boost/url/parse.hpp>

#include <algorithm>

namespace quorbel::web {

namespace {

constexpr std::string_view kStaticMethods = "GET,HEAD";

// Empty segments are kept: "/a/b" gives "a" and "b", "/a/" gives "a" and "", and "/" gives one "".
// Only a path without a leading slash gives an empty list, which is how add recognises a bad
// pattern. The segments point into the caller's text and must not outlive it.
std::vector<std::string_view> split_path(std::string_view path)
{
    std::vector<std::string_view> segments;
    if (!path.starts_with('/'))
        return segments;
    path.remove_prefix(1);
    for (;;) {
        auto const slash = path.find('/');
        segments.push_back(path.substr(0, slash));
        if (slash == std::string_view::npos)
            return segments;
        path.remove_prefix(slash + 1);
    }
}

// "{id}" yields "id"; "{}" is too short to hold a name and counts as a literal segment.
std::optional<std::string_view> parameter_name(std::string_view segment)
{
    if (segment.size() > 2 && segment.front() == '{' && segment.back() == '}')
        return segment.substr(1, segment.size() - 2);
    return std::nullopt;
}

Response method_not_allowed(std::string_view allowed)
{
    auto response = reply::empty(http::status::method_not_allowed);
    response.set(http::field::allow, allowed);
    return response;
}

// Methods appear in binding order, with HEAD added after GET because dispatch answers it from the
// GET route: GET and POST give "GET,HEAD,POST".
std::string allowed_methods(std::vector<std::pair<http::verb, Endpoint>> const& methods)
{
    std::string allowed;
    for (auto const& [method, endpoint] : methods) {
        if (!allowed.empty())
            allowed += ',';
        allowed += http::to_string(method);
        if (method == http::verb::get)
            allowed += ",HEAD";
    }
    return allowed;
}

// Request targets come in origin form ("/path?query") from every browser;
// the absolute form ("https://host/path") is accepted as HTTP/1.1 requires.
boost::system::result<boost::urls::url_view> parse_target(std::string_view target)
{
    if (target.starts_with('/'))
        return boost::urls::parse_origin_form(target);
    return boost::urls::parse_absolute_uri(target);
}

} // namespace

Router::Router(WebState state)
    : m_state(std::move(state))
{
}

void Router::add(http::verb method, std::string_view pattern, Endpoint endpoint)
{
    auto const segments = split_path(pattern);
    if (segments.empty())
        fatal_fault::panic("route pattern must begin with '/': " + std::string(pattern));
    Node* node = &m_root;
    std::string param_name;
    for (auto const segment : segments) {
        if (auto const name = parameter_name(segment)) {
            if (!param_name.empty())
                fatal_fault::panic("route pattern with more than one parameter: " + std::string(pattern));
            param_name = *name;
            if (!node->parameter)
                node->parameter = std::make_unique<Node>();
            node = node->parameter.get();
            continue;
        }
        auto& child = node->literals[std::string(segment)];
        if (!child)
            child = std::make_unique<Node>();
        node = child.get();
    }
    // An index stays valid when the list grows and moves its elements; a pointer would not.
    if (!node->route) {
        node->route = m_routes.size();
        m_routes.push_back(Route { .param_name = param_name, .methods = {} });
    }
    auto& route = m_routes[*node->route];
    // Parameter nodes are shared whatever their name, so "/a/{x}" and "/a/{y}/b" can coexist,
    // while "/a/{x}" and "/a/{y}" end at the same node and clash here.
    if (route.param_name != param_name)
        fatal_fault::panic("route pattern conflicts with a bound one by its parameter name: " + std::string(pattern));
    if (std::ranges::any_of(route.methods, [&](auto const& bound) { return bound.first == method; }))
        fatal_fault::panic("route bound twice: " + std::string(http::to_string(method)) + " " + std::string(pattern));
    route.methods.emplace_back(method, std::move(endpoint));
}

Step Router::begin(RequestHead const& head, TokenProof& proof) const
{
    auto const target = parse_target(head.target());
    if (!target)
        return reply::text(http::status::bad_request, "Invalid URL: " + target.error().message());
    // Splitting happens before percent-decoding, so an encoded slash, "%2F", stays inside its
    // segment.
    std::string_view const path = target->encoded_path();
    auto const segments = split_path(path);
    auto const found = match(m_root, segments, {});
    if (found) {
        // Checked before the method and the token, so a matched path gets 503 whichever they are;
        // unmatched paths skip this.
        if (m_state.pool && m_state.pool->is_closed())
            return reply::database_unavailable();
        auto const& route = m_routes[found->route];
        return dispatch(route, RequestParts { head, *target, m_state, found->param, route.param_name, proof });
    }
    if (head.method() != http::verb::get && head.method() != http::verb::head)
        return method_not_allowed(kStaticMethods);
    return serve_static_file(m_state.static_dir, path, target->encoded_query());
}

// Depth-first with backtracking: with "/a/b/c" and "/a/{x}/d" bound, "/a/b/d" first follows the
// literal "b", fails at "d", then returns to the parameter with "b" as its value. As param is
// passed by value, a failed branch leaves nothing behind.
std::optional<Router::Match> Router::match(Node const& node, std::span<std::string_view const> segments,
                                           std::string_view param) const
{
    if (segments.empty())
        return node.route ? std::optional(Match { *node.route, param }) : std::nullopt;
    auto const segment = segments.front();
    if (auto const literal = node.literals.find(segment); literal != node.literals.end()) {
        if (auto found = match(*literal->second, segments.subspan(1), param))
            return found;
    }
    if (node.parameter && !segment.empty())
        return match(*node.parameter, segments.subspan(1), segment);
    return std::nullopt;
}

Step Router::dispatch(Route const& route, RequestParts const& parts) const
{
    auto const method = parts.head.method() == http::verb::head ? http::verb::get : parts.head.method();
    auto const bound = std::ranges::find_if(route.methods, [&](auto const& entry) { return entry.first == method; });
    if (bound == route.methods.end())
        return method_not_allowed(allowed_methods(route.methods));
    return bound->second(parts);
}

} // namespace quorbel::web
