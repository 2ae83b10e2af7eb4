/*
 * Registers the menu, dish cost, purchase price and production commands. Most go directly to the
 * service; the price and production commands have handlers because they need more than one
 * argument or values from the app state.
 */
#include "commands/gastronomy_commands.hpp"

#include "commands/domain_commands.hpp"
#include "services/gastronomy_service.hpp"

namespace quorbel::commands {

namespace {

constexpr CommandDomain kDomain { RejectAs::MessageObject };

CommandResult update_food_purchase_price(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const food_id = TRY(context.args().required<std::int64_t>("foodId"));
    // A missing price is accepted and reaches the service as an empty optional, whereas a missing
    // foodId has already ended the command.
    auto const price = TRY(context.args().optional<double>("purchasePrice"));
    return answer(gastronomy_service::update_food_purchase_price(*state->pool, food_id, price), kDomain,
                  context.name());
}

// Produces in the name of the desktop user for the owner company cached by
// the pages.
CommandResult produce_dishes(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const items = TRY(context.args().required<std::vector<ProduceDishDto>>("items"));
    // Passing the domain's shape makes a failure to find the user reject in the same form as the
    // command's other failures.
    auto const user_id = TRY(logged_user_id(*state, kDomain.shape));
    auto company_id = app_state::current_company_id(*state);
    // The company comes from the app state, not from the arguments. Without one the command is
    // rejected here and nothing is produced.
    if (!company_id)
        return kDomain.rejected(std::move(company_id).error());
    // The whole list goes to the service in one call, so the page gets one answer for all items.
    return answer(gastronomy_service::produce_dishes(*state->pool, items, user_id, *company_id), kDomain,
                  context.name());
}

} // namespace

void register_gastronomy_commands(CommandTable& table)
{
    DomainCommands commands(table, kDomain);
    commands.listing("get_menus", gastronomy_service::get_menus);
    commands.argument<std::int64_t>("get_menu_by_id", "menuId", gastronomy_service::get_menu_by_id);
    commands.user_write<MenuDto>("create_menu", "menu", gastronomy_service::create_menu);
    commands.user_write<MenuDto>("update_menu", "menu", gastronomy_service::update_menu);
    commands.user_write<std::int64_t>("delete_menu", "menuId", gastronomy_service::deactivate_menu);
    commands.listing("get_dishes_with_cost", gastronomy_service::list_dishes_with_cost);
    commands.add("update_food_purchase_price", update_food_purchase_price);
    commands.add("produce_dishes", produce_dishes);
}

} // namespace quorbel::commands
