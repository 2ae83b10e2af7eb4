#pragma once

#include "web/extract.hpp"
#include "web/request_parts.hpp"
#include "web/web_state.hpp"

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace quorbel::web {

namespace detail {

template <class... Ts>
std::expected<std::tuple<Ts...>, Response> extract_heads(RequestParts const& parts)
{
    std::tuple<std::optional<Ts>...> values;
    std::optional<Response> refusal;
    auto const take = [&]<std::size_t I>(std::integral_constant<std::size_t, I>) {
        if (refusal)
            return;
        using T = std::tuple_element_t<I, std::tuple<Ts...>>;
        auto value = Extractor<T>::from_head(parts);
        if (value)
            std::get<I>(values).emplace(std::move(*value));
        else
            refusal.emplace(std::move(value.error()));
    };
    [&]<std::size_t... I>(std::index_sequence<I...>) { (take(std::integral_constant<std::size_t, I> {}), ...); }
    (std::index_sequence_for<Ts...> {});
    if (refusal)
        return std::unexpected(std::move(*refusal));
    return std::apply([](auto&... value) { return std::tuple<Ts...>(std::move(*value)...); }, values);
}

template <class Handler, class Heads, class Body>
Endpoint body_endpoint(Handler handler)
{
    return [handler]<class... Ts>(std::type_identity<std::tuple<Ts...>>) {
        return Endpoint([handler](RequestParts const& parts) -> Step {
            auto heads = extract_heads<Ts...>(parts);
            if (!heads)
                return std::move(heads.error());
            if (auto refused = Extractor<Body>::check_head(parts.head))
                return std::move(*refused);
            constexpr bool with_token = (std::is_same_v<Ts, auth::AuthUser> || ...);
            auto handle = [handler, heads = std::move(*heads)](RequestHead const& head,
                                                               std::optional<std::string> body) -> Response {
                if (!body)
                    return Extractor<Body>::too_large();
                auto read = Extractor<Body>::from_body(head, std::move(*body));
                if (!read)
                    return std::move(read.error());
                return std::apply([&](auto const&... value) -> Response { return handler(value..., std::move(*read)); },
                                  heads);
            };
            return BodyHandler { .body_limit = with_token ? kBodyLimit : kBodyLimitWithoutToken,
                                 .handle = std::move(handle),
                                 .waits_on_database = (std::is_same_v<Ts, WebState> || ...) };
        });
    }(std::type_identity<Heads> {});
}

template <class Handler, class... Ts>
Endpoint head_endpoint(Handler handler)
{
    return [handler](RequestParts const& parts) -> Step {
        auto heads = extract_heads<Ts...>(parts);
        if (!heads)
            return std::move(heads.error());
        return std::apply([&](auto&... value) -> Response { return handler(std::move(value)...); }, *heads);
    };
}

template <std::size_t... I, class Tuple>
auto leading(std::index_sequence<I...>, std::type_identity<Tuple>)
    -> std::type_identity<std::tuple<std::tuple_element_t<I, Tuple>...>>;

template <class... Ts>
constexpr bool last_reads_body()
{
    if constexpr (sizeof...(Ts) == 0)
        return false;
    else
        return BodyExtractor<std::tuple_element_t<sizeof...(Ts) - 1, std::tuple<Ts...>>>;
}

template <class R, class... Args>
Endpoint direct_endpoint(R (*handler)(Args...))
{
    using Params = std::tuple<std::remove_cvref_t<Args>...>;
    constexpr std::size_t count = sizeof...(Args);
    if constexpr (last_reads_body<std::remove_cvref_t<Args>...>()) {
        using Heads = typename decltype(leading(std::make_index_sequence<count - 1> {},
                                                std::type_identity<Params> {}))::type;
        return body_endpoint<decltype(handler), Heads, std::tuple_element_t<count - 1, Params>>(handler);
    } else {
        return head_endpoint<decltype(handler), std::remove_cvref_t<Args>...>(handler);
    }
}

// A handler reaches the database only through `WebState`: one that takes it
// runs, with its readers of the head, off the I/O threads; one that does not
// (a token check from memory and a fixed answer) is answered at once.
template <class R, class... Args>
Endpoint make_endpoint(R (*handler)(Args...))
{
    auto endpoint = direct_endpoint(handler);
    if constexpr ((std::is_same_v<std::remove_cvref_t<Args>, WebState> || ...)) {
        return [endpoint = std::move(endpoint)](RequestParts const& parts) -> Step {
            return Deferred { [endpoint, parts] { return endpoint(parts); } };
        };
    } else {
        return endpoint;
    }
}

} // namespace detail

// The LAN request router: the REST routes that each domain binds, and the
// static web files for every request that no route matches.
//
// A pattern is a path of literal segments and at most one parameter "{name}"
// that matches one whole, non-empty segment. Paths match exactly; a literal
// segment wins over a parameter at the same position. HEAD runs the GET route
// without sending a body; a method not bound for a matched path answers 405
// with `Allow`.
class Router {
public:
    explicit Router(WebState state);

    // Routes of the REST API: each takes `auth::AuthUser`, so nothing is
    // answered without a valid token unless it is bound with add_public.
    template <class R, class... Args>
    void get(std::string_view pattern, R (*handler)(Args...))
    {
        add_protected(http::verb::get, pattern, handler);
    }
    template <class R, class... Args>
    void post(std::string_view pattern, R (*handler)(Args...))
    {
        add_protected(http::verb::post, pattern, handler);
    }
    template <class R, class... Args>
    void put(std::string_view pattern, R (*handler)(Args...))
    {
        add_protected(http::verb::put, pattern, handler);
    }
    template <class R, class... Args>
    void del(std::string_view pattern, R (*handler)(Args...))
    {
        add_protected(http::verb::delete_, pattern, handler);
    }

    // A route open to every client, such as the token check itself.
    template <class R, class... Args>
    void add_public(http::verb method, std::string_view pattern, R (*handler)(Args...))
    {
        add(method, pattern, detail::make_endpoint(handler));
    }

    // Binding the same method and pattern twice, or two patterns that differ
    // only in a parameter's name, is a programming error and ends the program.
    void add(http::verb method, std::string_view pattern, Endpoint endpoint);

    // What answers this request head; an accepted Bearer token is told to
    // `proof`, which must outlive the step.
    Step begin(RequestHead const& head, TokenProof& proof) const;

    WebState const& state() const { return m_state; }

private:
    template <class R, class... Args>
    void add_protected(http::verb method, std::string_view pattern, R (*handler)(Args...))
    {
        static_assert((std::is_same_v<std::remove_cvref_t<Args>, auth::AuthUser> || ...),
                      "a REST route takes auth::AuthUser; bind open routes with add_public");
        add(method, pattern, detail::make_endpoint(handler));
    }

    struct Route {
        std::string param_name;
        std::vector<std::pair<http::verb, Endpoint>> methods;
    };
    struct Node {
        std::map<std::string, std::unique_ptr<Node>, std::less<>> literals;
        std::unique_ptr<Node> parameter;
        std::optional<std::size_t> route;
    };
    struct Match {
        std::size_t route;
        std::string_view param;
    };

    std::optional<Match> match(Node const& node, std::span<std::string_view const> segments,
                               std::string_view param) const;
    Step dispatch(Route const& route, RequestParts const& parts) const;

    WebState m_state;
    Node m_root;
    std::vector<Route> m_routes;
};

} // namespace quorbel::web
