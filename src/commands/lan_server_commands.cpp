#include "commands/lan_server_commands.hpp"

#include "commands/application.hpp"
#include "commands/service_commands.hpp"
#include "services/access_token_service.hpp"
#include "services/qr_code_service.hpp"
#include "state/app_state.hpp"

namespace quorbel::commands {

namespace {

using app::CommandContext;
using app::CommandResult;
using app::Json;
using app::RejectAs;

constexpr std::string_view kTarget = "quorbel_lib::commands::lan_server_commands";

CommandResult lan_server_start(CommandContext const& context, web::Router (*build_router)(WebState))
{
    auto const state = TRY(context.app_state());
    auto const port = TRY(context.args().optional<std::uint16_t>("port"));
    auto& application = context.application();
    lan_server::Host const host { application.shell(), application.runtime().get_executor(), build_router };
    auto url = lan_server::start(host, *state, port.value_or(lan_server::kDefaultPort));
    if (!url)
        return std::unexpected(Json(url.error()));
    return Json(*url);
}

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

CommandResult lan_server_info(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    return Json { { "status", to_json(state->lan_status.get()) } };
}

CommandResult lan_access_token_create(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const user_id = TRY(context.args().required<std::int64_t>("userId"));
    auto name = TRY(context.args().optional<std::string>("name"));
    auto const days_valid = TRY(context.args().required<std::int64_t>("daysValid"));
    return app::answer(access_token_service::create_token(*state->pool, user_id, std::move(name), days_valid),
                       RejectAs::Plain, { kTarget, "Failed to create access token: " });
}

CommandResult lan_access_token_revoke(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const id = TRY(context.args().required<std::int64_t>("id"));
    return app::answer(access_token_service::revoke_token(*state->pool, id), RejectAs::Plain,
                       { kTarget, "Failed to revoke access token: " });
}

CommandResult lan_qr(CommandContext const& context)
{
    auto const url = TRY(context.args().required<std::string>("url"));
    auto svg = qr_code_service::svg_document(url);
    if (!svg)
        return std::unexpected(Json(svg.error()));
    return Json(std::move(*svg));
}

} // namespace

void register_lan_server_commands(app::CommandTable& table, web::Router (*build_router)(WebState))
{
    table.add("lan_server_start",
              [build_router](CommandContext const& context) { return lan_server_start(context, build_router); });
    table.add("lan_server_stop", lan_server_stop);
    table.add("lan_server_status", lan_server_status);
    table.add("lan_server_info", lan_server_info);
    table.add("lan_access_token_create", lan_access_token_create);
    table.add("lan_access_tokens_list",
              app::listing_command(RejectAs::Plain, { kTarget, "Failed to list access tokens: " },
                                   access_token_service::list_tokens));
    table.add("lan_access_token_revoke", lan_access_token_revoke);
    table.add("lan_qr", lan_qr);
}

} // namespace quorbel::commands
