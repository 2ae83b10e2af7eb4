#include "commands/food_commands.hpp"

#include "commands/service_commands.hpp"
#include "services/food_service.hpp"
#include "state/app_state.hpp"

namespace quorbel::commands {

namespace {

using app::CommandContext;
using app::CommandResult;
using app::RejectAs;

constexpr std::string_view kTarget = "quorbel_lib::commands::food_commands";

CommandResult update_outer_food(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const food = TRY(context.args().required<FoodDto>("food"));
    return app::answer(food_service::update_outer_food(*state->pool, food), RejectAs::Plain,
                       { kTarget, "update_outer_food error: " });
}

CommandResult remove_outer_food(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const id = TRY(context.args().required<std::int64_t>("foodId"));
    return app::answer(food_service::remove_outer_food(*state->pool, id), RejectAs::Plain,
                       { kTarget, "remove_outer_food error: " });
}

} // namespace

void register_food_commands(app::CommandTable& table)
{
    table.add("get_foods",
              app::listing_command(RejectAs::Plain, { kTarget, "Failed to load get_foods: " },
                                   food_service::get_foods));
    table.add("update_outer_food", update_outer_food);
    table.add("remove_outer_food", remove_outer_food);
}

} // namespace quorbel::commands
