/*
 * Answers stock queries from the inventory movement service, either as a whole list or as the
 * window the page asked for, and the movements of one gtin.
 */
#include "commands/warehouse_commands.hpp"

#include "commands/domain_commands.hpp"
#include "services/inventory_movement_service.hpp"

namespace quorbel::commands {

namespace {

constexpr CommandDomain kDomain { RejectAs::Plain, "quorbel_lib::commands::warehouse_commands", kFailedToLoad };

} // namespace

void register_warehouse_commands(CommandTable& table)
{
    DomainCommands commands(table, kDomain);
    commands.add("get_warehouse_situation", [](CommandContext const& context) -> CommandResult {
        auto const state = TRY(context.app_state());
        auto const query = TRY(context.args().fields<WarehouseSituationQuery>());
        // TRY returns a failed reading of the window at once; the `if` then tests whether a window
        // was asked for. Without one, control falls through to the unwindowed query below.
        if (auto const asked = TRY(detail::asked_window(context, query)))
            return answer(inventory_movement_service::list_warehouse_window(*state->pool, query, *asked), kDomain,
                          "get_warehouse_situation");
        return answer(inventory_movement_service::get_warehouse_situation(*state->pool, query), kDomain,
                      "get_warehouse_situation");
    });
    commands.argument<std::string>("get_warehouse_detail", "gtin", inventory_movement_service::get_movements_by_gtin);
}

} // namespace quorbel::commands
