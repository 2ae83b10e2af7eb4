#include "commands/storage_unit_commands.hpp"

#include "commands/service_commands.hpp"
#include "services/storage_unit_service.hpp"
#include "state/app_state.hpp"

#include <fmt/format.h>

namespace quorbel::commands {

namespace {

using app::CommandContext;
using app::CommandResult;
using app::Json;
using app::RejectAs;

constexpr std::string_view kTarget = "quorbel_lib::commands::storage_unit_commands";

// Some of these commands also log a write refused for want of a logged-in
// user, as "<command>: Nessun utente autenticato".
std::expected<std::int64_t, Json> acting_user(AppState const& state, std::string_view logged_as = {})
{
    auto user = app::logged_user_id(state, RejectAs::Plain);
    if (!user && !logged_as.empty())
        logging::error(kTarget, fmt::format("{}: {}", logged_as, user.error().get<std::string>()));
    return user;
}

CommandResult save_storage_unit(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto unit = TRY(context.args().required<StorageUnitFromFEDto>("data"));
    // The page's `created_by` is never trusted: the author is whoever is logged in.
    unit.created_by = TRY(acting_user(*state));
    return app::answer(storage_unit_service::save_storage_unit(*state->pool, std::move(unit)), RejectAs::Plain,
                       { kTarget, "Failed to save_storage_unit: " });
}

CommandResult delete_storage_unit(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const id = TRY(context.args().required<std::int64_t>("id"));
    auto const user_id = TRY(acting_user(*state, "delete_storage_unit"));
    return app::answer(storage_unit_service::delete_storage_unit(*state->pool, id, user_id), RejectAs::Plain,
                       { kTarget, "Failed to delete_storage_unit: " });
}

CommandResult create_storage_type(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const type = TRY(context.args().required<CreateStorageTypeDto>("data"));
    auto const user_id = TRY(acting_user(*state, "create_storage_type"));
    return app::answer(storage_unit_service::create_storage_type(*state->pool, type, user_id), RejectAs::Plain,
                       { kTarget, "Failed to create_storage_type: " });
}

CommandResult update_storage_type(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const type = TRY(context.args().required<UpdateStorageTypeDto>("data"));
    auto const user_id = TRY(acting_user(*state, "update_storage_type"));
    return app::answer(storage_unit_service::update_storage_type(*state->pool, type.id, type.name, user_id),
                       RejectAs::Plain, { kTarget, "Failed to update_storage_type: " });
}

CommandResult delete_storage_type(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const id = TRY(context.args().required<std::int64_t>("id"));
    auto const user_id = TRY(acting_user(*state, "delete_storage_type"));
    return app::answer(storage_unit_service::delete_storage_type(*state->pool, id, user_id), RejectAs::Plain,
                       { kTarget, "Failed to delete_storage_type: " });
}

} // namespace

void register_storage_unit_commands(app::CommandTable& table)
{
    table.add("get_storage_units",
              app::listing_command(RejectAs::Plain, { kTarget, "Failed to load get_storage_units: " },
                                   storage_unit_service::get_storage_units));
    table.add("get_all_storage_types",
              app::listing_command(RejectAs::Plain, { kTarget, "Failed to load get_all_storage_types: " },
                                   storage_unit_service::get_all_storage_types));
    table.add("save_storage_unit", save_storage_unit);
    table.add("delete_storage_unit", delete_storage_unit);
    table.add("create_storage_type", create_storage_type);
    table.add("update_storage_type", update_storage_type);
    table.add("delete_storage_type", delete_storage_type);
}

} // namespace quorbel::commands
