#include "commands/gastronomy_commands.hpp"

#include "commands/service_commands.hpp"
#include "services/gastronomy_service.hpp"
#include "state/app_state.hpp"

namespace quorbel::commands {

namespace {

using app::CommandContext;
using app::CommandResult;
using app::RejectAs;

constexpr RejectAs kShape = RejectAs::MessageObject;

CommandResult delete_menu(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const menu_id = TRY(context.args().required<std::int64_t>("menuId"));
    auto const user_id = TRY(app::logged_user_id(*state, kShape));
    return app::answer(gastronomy_service::deactivate_menu(*state->pool, menu_id, user_id), kShape);
}

CommandResult update_food_purchase_price(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const food_id = TRY(context.args().required<std::int64_t>("foodId"));
    auto const price = TRY(context.args().optional<double>("purchasePrice"));
    return app::answer(gastronomy_service::update_food_purchase_price(*state->pool, food_id, price), kShape);
}

// Produces in the name of the desktop user for the owner company cached by
// the pages.
CommandResult produce_dishes(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const items = TRY(context.args().required<std::vector<ProduceDishDto>>("items"));
    auto const user_id = TRY(app::logged_user_id(*state, kShape));
    auto company_id = app_state::current_company_id(*state);
    if (!company_id)
        return std::unexpected(app::rejection(kShape, std::move(company_id).error()));
    return app::answer(gastronomy_service::produce_dishes(*state->pool, items, user_id, *company_id), kShape);
}

} // namespace

void register_gastronomy_commands(app::CommandTable& table)
{
    table.add("get_menus", app::listing_command(kShape, gastronomy_service::get_menus));
    table.add("get_menu_by_id", app::argument_command<std::int64_t>("menuId", kShape, gastronomy_service::get_menu_by_id));
    table.add("create_menu", app::user_write_command<MenuDto>("menu", kShape, gastronomy_service::create_menu));
    table.add("update_menu", app::user_write_command<MenuDto>("menu", kShape, gastronomy_service::update_menu));
    table.add("delete_menu", delete_menu);
    table.add("get_dishes_with_cost", app::listing_command(kShape, gastronomy_service::list_dishes_with_cost));
    table.add("update_food_purchase_price", update_food_purchase_price);
    table.add("produce_dishes", produce_dishes);
}

} // namespace quorbel::commands
