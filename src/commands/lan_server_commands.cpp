/*
 * Starts, stops and reports the LAN server, manages its access tokens and draws QR codes. The
 * start handler combines the shell, the runtime's executor and the router builder into a host for
 * lan_server. The status commands read lan_status from the app state that start and stop also
 * receive. Token commands go to the database through their service.
 */
#include "commands/lan_server_commands.hpp"

#include "commands/application.hpp"
#include "commands/domain_commands.hpp"
#include "services/access_token_service.hpp"
#include "services/qr_code_service.hpp"

namespace quorbel::commands {

namespace {

constexpr CommandDomain kDomain { RejectAs::Plain, "quorbel_lib::commands::lan_server_commands", kFailedTo };

// build_router comes from the registration, not from the page, and is handed on inside the host.
CommandResult lan_server_start(CommandContext const& context, web::Router (*build_router)(WebState))
{
    auto const state = TRY(context.app_state());
    auto const port = TRY(context.args().optional<std::uint16_t>("port"));
    auto& application = context.application();
    lan_server::Host const host { application.shell(), application.runtime().get_executor(), build_router };
    // A missing port becomes kDefaultPort. An explicit 0 counts as a value, so it is passed on as
    // 0 and not replaced.
    auto url = lan_server::start(host, *state, port.value_or(lan_server::kDefaultPort));
    if (!url)
        return kDomain.rejected(url.error());
    return Json(*url);
}

// Reports no failure from stop: once the app state is at hand, the answer is the fixed text.
CommandResult lan_server_stop(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    lan_server::stop(context.application().shell(), *state);
    return Json("Server Accesso LAN fermato");
}

CommandResult lan_server_status(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    return to_json(state->lan_status.get());
}

// Gives the same status as lan_server_status, but nested under a "status" key, so callers of the
// two must read different shapes.
CommandResult lan_server_info(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    return Json { { "status", to_json(state->lan_status.get()) } };
}

// The token belongs to the userId in the arguments, which need not be the logged user. The name
// may be missing and then reaches the service as an empty optional; daysValid must be present and
// is passed on as sent.
CommandResult lan_access_token_create(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const user_id = TRY(context.args().required<std::int64_t>("userId"));
    auto name = TRY(context.args().optional<std::string>("name"));
    auto const days_valid = TRY(context.args().required<std::int64_t>("daysValid"));
    return answer(access_token_service::create_token(*state->pool, user_id, std::move(name), days_valid), kDomain,
                  context.name());
}

// Needs neither the app state nor the database: the SVG text depends on the url argument alone.
CommandResult lan_qr(CommandContext const& context)
{
    auto const url = TRY(context.args().required<std::string>("url"));
    auto svg = qr_code_service::svg_document(url);
    if (!svg)
        return kDomain.rejected(svg.error());
    return Json(std::move(*svg));
}

} // namespace

void register_lan_server_commands(CommandTable& table, web::Router (*build_router)(WebState))
{
    DomainCommands commands(table, kDomain);
    // The table's commands take just a context, so the lambda carries build_router along. It is
    // captured by value, because the parameter is gone when the command runs later.
    commands.add("lan_server_start",
                 [build_router](CommandContext const& context) { return lan_server_start(context, build_router); });
    commands.add("lan_server_stop", lan_server_stop);
    commands.add("lan_server_status", lan_server_status);
    commands.add("lan_server_info", lan_server_info);
    commands.add("lan_access_token_create", lan_access_token_create);
    commands.listing("lan_access_tokens_list", access_token_service::list_tokens);
    commands.argument<std::int64_t>("lan_access_token_revoke", "id", access_token_service::revoke_token);
    commands.add("lan_qr", lan_qr);
}

} // namespace quorbel::commands
