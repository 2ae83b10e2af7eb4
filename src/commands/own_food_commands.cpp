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

CommandResult calculate_production_requirements(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const recipe_id = TRY(context.args().required<std::int64_t>("recipeId"));
    auto const quantity = TRY(context.args().required<double>("quantity"));
    return app::answer(own_food_service::calculate_production_requirements(*state->pool, recipe_id, quantity),
                       RejectAs::Plain, failure_log("calculate_production_requirements error: "));
}

// Runs in the name of the desktop user for the owner company cached by the
// pages; the database is not asked for the company.
CommandResult execute_production(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const request = TRY(context.args().required<ProductionRequestDto>("request"));
    auto const user_id = TRY(app::logged_user_id(*state, RejectAs::Plain));
    auto company_id = app_state::current_company_id(*state);
    if (!company_id)
        return std::unexpected(app::rejection(RejectAs::Plain, std::move(company_id).error()));
    return app::answer(own_food_service::execute_production(*state->pool, request, user_id, *company_id),
                       RejectAs::Plain, failure_log("execute_production error: "));
}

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
    table.add("get_available_ingredients",
              app::listing_command(RejectAs::Plain, failure_log("get_available_ingredients error: "),
                                   own_food_service::get_available_ingredients));
    table.add("get_production_qc_lots",
              app::argument_command<std::int64_t>("foodId", RejectAs::Plain, failure_log("get_production_qc_lots error: "),
                                                  own_food_service::get_production_qc_lots));
    table.add("get_production_warehouse",
              app::listing_command(RejectAs::Plain, failure_log("get_production_warehouse error: "),
                                   own_food_service::get_production_warehouse));
    table.add("calculate_production_requirements", calculate_production_requirements);
    table.add("execute_production", execute_production);
    table.add("delete_recipe", app::argument_command<std::int64_t>("recipeId", RejectAs::Plain,
                                                                     failure_log("delete_recipe error: "),
                                                                     own_food_service::delete_recipe));
    table.add("get_production_history",
              app::windowed_listing_command<ProductionHistoryQuery>(
                  RejectAs::Plain, failure_log("get_production_history error: "),
                  own_food_service::list_production_batches, own_food_service::list_production_batch_window));
    table.add("get_production_detail", app::argument_command<std::int64_t>(
                                           "productionId", RejectAs::Plain, failure_log("get_production_detail error: "),
                                           own_food_service::get_production_batch_detail));
    table.add("delete_production", app::user_write_command<std::int64_t>(
                                       "productionId", RejectAs::Plain, failure_log("delete_production error: "),
                                       own_food_service::delete_production_batch));
    table.add("get_production_lot_movements",
              app::argument_command<std::int64_t>("lotId", RejectAs::Plain,
                                                  failure_log("get_production_lot_movements error: "),
                                                  own_food_service::get_production_lot_movements));
    table.add("get_production_warehouse_lots",
              app::argument_command<std::int64_t>("foodId", RejectAs::Plain,
                                                  failure_log("get_production_warehouse_lots error: "),
                                                  own_food_service::get_production_warehouse_lots));
}

} // namespace quorbel::commands
