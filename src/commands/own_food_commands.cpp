/*
 * Exposes recipes, ingredients, production runs and their lots to the pages. Where a service
 * function takes the pool and at most one argument, with or without the user's id, it is
 * registered directly; the two handlers written out here exist because their services need more
 * than that. Both stop at the first input that cannot be read, so the service runs only with a
 * complete set.
 */
#include "commands/own_food_commands.hpp"

#include "commands/domain_commands.hpp"
#include "services/own_food_service.hpp"
#include "state/app_state.hpp"

namespace quorbel::commands {

namespace {

constexpr CommandDomain kDomain { RejectAs::Plain, "quorbel_lib::commands::own_food_commands", kCommandError };

// Takes two arguments, which the one-key `argument` registration cannot read. Nobody need be
// logged in, and the quantity is a double, so 2.5 is accepted as well as 2.
CommandResult calculate_production_requirements(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const recipe_id = TRY(context.args().required<std::int64_t>("recipeId"));
    auto const quantity = TRY(context.args().required<double>("quantity"));
    return answer(own_food_service::calculate_production_requirements(*state->pool, recipe_id, quantity), kDomain,
                  context.name());
}

// Runs in the name of the desktop user for the owner company cached by the
// pages; the database is not asked for the company.
CommandResult execute_production(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const request = TRY(context.args().required<ProductionRequestDto>("request"));
    // The login comes after the request is parsed, in the same order as the `user_write` commands,
    // so a malformed request gets the same refusal whoever is logged in.
    auto const user_id = TRY(logged_user_id(*state, kDomain.shape));
    auto company_id = app_state::current_company_id(*state);
    // TRY would pass the error on as it is. The login's error was already shaped through
    // `kDomain.shape`, but this one still has to be turned into the command's rejection. Returning
    // here also keeps the dereference below valid.
    if (!company_id)
        return kDomain.rejected(std::move(company_id).error());
    return answer(own_food_service::execute_production(*state->pool, request, user_id, *company_id), kDomain,
                  context.name());
}

} // namespace

void register_own_food_commands(CommandTable& table)
{
    DomainCommands commands(table, kDomain);
    commands.listing("get_recipe_process_lookups", own_food_service::get_recipe_process_lookups);
    commands.listing("get_food_categories", own_food_service::get_food_categories);
    commands.listing("get_recipes", own_food_service::get_recipes);
    commands.argument<std::int64_t>("get_recipe_by_id", "recipeId", own_food_service::get_recipe_by_id);
    commands.user_write<RecipeDto>("create_recipe", "recipe", own_food_service::create_recipe);
    commands.user_write<RecipeDto>("update_recipe", "recipe", own_food_service::update_recipe);
    // The window function receives the parsed query along with the window, the whole-list function
    // only the pool.
    commands.windowed_listing<IngredientQuery>("get_available_ingredients", own_food_service::get_available_ingredients,
                                               own_food_service::list_ingredient_window);
    commands.argument<std::int64_t>("get_production_qc_lots", "foodId", own_food_service::get_production_qc_lots);
    commands.listing("get_production_warehouse", own_food_service::get_production_warehouse);
    commands.add("calculate_production_requirements", calculate_production_requirements);
    commands.add("execute_production", execute_production);
    commands.argument<std::int64_t>("delete_recipe", "recipeId", own_food_service::delete_recipe);
    commands.windowed_listing<ProductionHistoryQuery>("get_production_history",
                                                      own_food_service::list_production_batches,
                                                      own_food_service::list_production_batch_window);
    commands.argument<std::int64_t>("get_production_detail", "productionId",
                                    own_food_service::get_production_batch_detail);
    commands.user_write<std::int64_t>("delete_production", "productionId", own_food_service::delete_production_batch);
    commands.argument<std::int64_t>("get_production_lot_movements", "lotId",
                                    own_food_service::get_production_lot_movements);
    commands.argument<std::int64_t>("get_production_warehouse_lots", "foodId",
                                    own_food_service::get_production_warehouse_lots);
}

} // namespace quorbel::commands
