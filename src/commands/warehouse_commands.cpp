#include "commands/warehouse_commands.hpp"

#include "commands/service_commands.hpp"
#include "services/inventory_movement_service.hpp"

namespace quorbel::commands {

namespace {

using app::RejectAs;

constexpr std::string_view kTarget = "quorbel_lib::commands::warehouse_commands";

} // namespace

void register_warehouse_commands(app::CommandTable& table)
{
    table.add("get_warehouse_situation", [](app::CommandContext const& context) -> app::CommandResult {
        auto const state = TRY(context.app_state());
        auto const query = TRY(context.args().fields<WarehouseSituationQuery>());
        return app::answer(inventory_movement_service::get_warehouse_situation(*state->pool, query), RejectAs::Plain,
                           app::FailureLog { kTarget, "Failed to load get_warehouse_situation: " });
    });
    table.add("get_warehouse_detail",
              app::argument_command<std::string>("gtin", RejectAs::Plain,
                                                 { kTarget, "Failed to load get_warehouse_detail: " },
                                                 inventory_movement_service::get_movements_by_gtin));
}

} // namespace quorbel::commands
