#include "commands/own_food_commands.hpp"

#include "commands/service_commands.hpp"
#include "services/own_food_service.hpp"
#include "state/app_state.hpp"

namespace quorbel::commands {

namespace {

using app::CommandContext;
using app::CommandResult;
using app::RejectAs;

constexpr std::string_view kTarget = "quorbel_lib::commands::own_food_commands";

constexpr app::FailureLog failure_log(std::string_view prefix) { return { kTarget, prefix }; }

} // namespace

void register_own_food_commands(app::CommandTable& table)
{
    table.add("get_recipe_process_lookups",
              app::listing_command(RejectAs::Plain, failure_log("get_recipe_process_lookups error: "),
                                   own_food_service::get_recipe_process_lookups));
    table.add("get_food_categories", app::listing_command(RejectAs::Plain, failure_log("get_food_categories error: "),
                                                          own_food_service::get_food_categories));
    table.add("get_recipes", app::listing_command(RejectAs::Plain, failure_log("get_recipes error: "),
                                                  own_food_service::get_recipes));
    table.add("get_recipe_by_id", app::argument_command<std::int64_t>("recipeId", RejectAs::Plain,
                                                                        failure_log("get_recipe_by_id error: "),
                                                                        own_food_service::get_recipe_by_id));
    table.add("create_recipe", app::user_write_command<RecipeDto>("recipe", RejectAs::Plain,
                                                                  failure_log("create_recipe error: "),
                                                                  own_food_service::create_recipe));
    table.add("update_recipe", app::user_write_command<RecipeDto>("recipe", RejectAs::Plain,
                                                                  failure_log("update_recipe error: "),
                                                                  own_food_service::update_recipe));
}

} // namespace quorbel::commands
