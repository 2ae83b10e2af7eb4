#include "commands/lot_commands.hpp"

#include "commands/service_commands.hpp"
#include "services/lot_service.hpp"

namespace quorbel::commands {

namespace {

using app::CommandContext;
using app::CommandResult;
using app::RejectAs;

constexpr std::string_view kTarget = "quorbel_lib::commands::lot_commands";

// The lot id travels under `storageId`, as the callers have always sent it.
CommandResult get_lot_by_id(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const lot_id = TRY(context.args().required<std::int64_t>("storageId"));
    return app::answer(lot_service::get_lot_by_id(*state->pool, lot_id), RejectAs::Plain,
                       { kTarget, "Failed to load get_lot_by_id: " });
}

} // namespace

void register_lot_commands(app::CommandTable& table)
{
    table.add("get_lot_by_id", get_lot_by_id);
    table.add("set_lot_storage",
              app::argument_command<std::vector<LotStorage>>("lotStorage", RejectAs::Plain,
                                                             { kTarget, "Failed to load set_lot_storage: " },
                                                             lot_service::allocate_lot));
    table.add("get_lot_storage", app::windowed_listing_command<LotStorageQuery>(
                                     RejectAs::Plain, { kTarget, "Failed to load get_lot_storage: " },
                                     lot_service::list_lots_to_allocate, lot_service::list_lot_storage_window));
    table.add("get_lot_storage_by_storage_id",
              app::argument_command<std::int64_t>("storageId", RejectAs::Plain,
                                                  { kTarget, "Failed to load get_lot_storage_by_storage_id: " },
                                                  lot_service::get_lot_storage_by_storage_id));
}

} // namespace quorbel::commands
