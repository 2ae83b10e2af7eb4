#include "commands/lot_commands.hpp"

#include "services/lot_service.hpp"
#include "state/app_state.hpp"

namespace quorbel::commands {

namespace {

using app::CommandContext;
using app::CommandResult;

constexpr std::string_view kTarget = "quorbel_lib::commands::lot_commands";

// The lot id travels under `storageId`, as the callers have always sent it.
CommandResult get_lot_by_id(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const lot_id = TRY(context.args().required<std::int64_t>("storageId"));
    return app::answer(lot_service::get_lot_by_id(*state->pool, lot_id), app::RejectAs::Plain,
                       { kTarget, "Failed to load get_lot_by_id: " });
}

} // namespace

void register_lot_commands(app::CommandTable& table)
{
    table.add("get_lot_by_id", get_lot_by_id);
}

} // namespace quorbel::commands
