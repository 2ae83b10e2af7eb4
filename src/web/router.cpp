#include "web/router.hpp"

#include "app/fatal_fault.hpp"
#include "web/handlers/allergen_handlers.hpp"
#include "web/handlers/auth_handlers.hpp"
#include "web/handlers/company_handlers.hpp"
#include "web/handlers/dashboard_handlers.hpp"
#include "web/handlers/department_handlers.hpp"
#include "web/handlers/delivery_handlers.hpp"
#include "web/handlers/document_category_handlers.hpp"
#include "web/handlers/document_handlers.hpp"
#include "web/handlers/equipment_handlers.hpp"
#include "web/handlers/food_handlers.hpp"
#include "web/handlers/i18n_handlers.hpp"
#include "web/handlers/issue_category_handlers.hpp"
#include "web/handlers/issue_type_handlers.hpp"
#include "web/handlers/label_handlers.hpp"
#include "web/handlers/maintenance_log_handlers.hpp"
#include "web/handlers/maintenance_plan_handlers.hpp"
#include "web/handlers/sanitization_handlers.hpp"
#include "web/handlers/own_food_handlers.hpp"
#include "web/handlers/quality_control_handlers.hpp"
#include "web/handlers/sale_handlers.hpp"
#include "web/handlers/storage_unit_handlers.hpp"
#include "web/handlers/traceability_handlers.hpp"
#include "web/handlers/unit_of_measure_handlers.hpp"
#include "web/handlers/user_handlers.hpp"
#include "web/static_files.hpp"

#include <boost/url/parse.hpp>

#include <algorithm>

namespace quorbel::web {

namespace {

constexpr std::string_view kStaticMethods = "GET,HEAD";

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
        app::panic("route pattern must begin with '/': " + std::string(pattern));
    Node* node = &m_root;
    std::string param_name;
    for (auto const segment : segments) {
        if (auto const name = parameter_name(segment)) {
            if (!param_name.empty())
                app::panic("route pattern with more than one parameter: " + std::string(pattern));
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
    if (!node->route) {
        node->route = m_routes.size();
        m_routes.push_back(Route { .param_name = param_name, .methods = {} });
    }
    auto& route = m_routes[*node->route];
    if (route.param_name != param_name)
        app::panic("route pattern conflicts with a bound one by its parameter name: " + std::string(pattern));
    if (std::ranges::any_of(route.methods, [&](auto const& bound) { return bound.first == method; }))
        app::panic("route bound twice: " + std::string(http::to_string(method)) + " " + std::string(pattern));
    route.methods.emplace_back(method, std::move(endpoint));
}

Step Router::begin(RequestHead const& head) const
{
    auto const target = parse_target(head.target());
    if (!target)
        return reply::text(http::status::bad_request, "Invalid URL: " + target.error().message());
    std::string_view const path = target->encoded_path();
    auto const segments = split_path(path);
    auto const found = match(m_root, segments, {});
    if (found) {
        auto const& route = m_routes[found->route];
        return dispatch(route, RequestParts { head, *target, m_state, found->param, route.param_name });
    }
    if (head.method() != http::verb::get && head.method() != http::verb::head)
        return method_not_allowed(kStaticMethods);
    return serve_static_file(m_state.static_dir, path, target->encoded_query());
}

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

namespace quorbel::router {

web::Router build_router(WebState state)
{
    web::Router router(std::move(state));
    handlers::register_user_routes(router);
    handlers::register_i18n_routes(router);
    handlers::register_auth_routes(router);
    handlers::register_company_routes(router);
    handlers::register_department_routes(router);
    handlers::register_issue_type_routes(router);
    handlers::register_unit_of_measure_routes(router);
    handlers::register_allergen_routes(router);
    handlers::register_food_routes(router);
    handlers::register_issue_category_routes(router);
    handlers::register_storage_unit_routes(router);
    handlers::register_equipment_routes(router);
    handlers::register_maintenance_plan_routes(router);
    handlers::register_maintenance_log_routes(router);
    handlers::register_delivery_routes(router);
    handlers::register_sanitization_routes(router);
    handlers::register_traceability_routes(router);
    handlers::register_dashboard_routes(router);
    handlers::register_label_routes(router);
    handlers::register_own_food_routes(router);
    handlers::register_sale_routes(router);
    handlers::register_quality_control_routes(router);
    handlers::register_document_category_routes(router);
    handlers::register_document_routes(router);
    return router;
}

} // namespace quorbel::router
