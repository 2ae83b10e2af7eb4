/*
 * Registers a windowed food list and two changes to outer foods, which take no user id.
 */
#include "commands/food_commands.hpp"

#include "commands/domain_commands.hpp"
#include "services/food_service.hpp"

namespace quorbel::commands {

namespace {

constexpr CommandDomain kDomain { RejectAs::Plain, "quorbel_lib::commands::food_commands", kCommandError };

} // namespace

void register_food_commands(CommandTable& table)
{
    DomainCommands commands(table, kDomain);
    // in gives a second DomainCommands over the same table, so the kFailedToLoad wording applies
    // to this list alone and the changes below keep kCommandError.
    commands.in(kDomain.logging_as(kFailedToLoad))
        .windowed_listing<FoodListQuery>("get_foods", food_service::get_foods, food_service::list_food_window);
    commands.argument<FoodDto>("update_outer_food", "food", food_service::update_outer_food);
    commands.argument<std::int64_t>("remove_outer_food", "foodId", food_service::remove_outer_food);
}

} // namespace quorbel::commands
