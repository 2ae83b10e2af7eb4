#include "commands/sale_commands.hpp"

#include "commands/service_commands.hpp"
#include "services/sale_service.hpp"

namespace quorbel::commands {

namespace {

using app::CommandContext;
using app::CommandResult;
using app::FailureLog;

constexpr auto kShape = app::RejectAs::Plain;
constexpr std::string_view kTarget = "quorbel_lib::commands::sale_commands";

// The edit reads the sale's id, then the sale, then the user.
CommandResult update_sale(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const sale_id = TRY(context.args().required<std::int64_t>("saleId"));
    auto const sale = TRY(context.args().required<NewSaleDto>("data"));
    auto const user_id = TRY(app::logged_user_id(*state, kShape));
    return app::answer(sale_service::update_sale(*state->pool, sale_id, sale, user_id), kShape,
                       FailureLog { kTarget, "update_sale error: " });
}

} // namespace

void register_sale_commands(app::CommandTable& table)
{
    table.add("create_sale", app::user_write_command<NewSaleDto>("data", kShape, { kTarget, "create_sale error: " },
                                                                 sale_service::create_sale));
    table.add("update_sale", update_sale);
    table.add("delete_sale", app::user_write_command<std::int64_t>("saleId", kShape, { kTarget, "delete_sale error: " },
                                                                   sale_service::delete_sale));
    table.add("get_sales", app::windowed_listing_command<SaleListQuery>(kShape, { kTarget, "get_sales error: " },
                                                                        sale_service::get_sales,
                                                                        sale_service::get_sale_window));
    table.add("get_sale_by_id", app::argument_command<std::int64_t>("saleId", kShape, { kTarget, "get_sale_by_id error: " },
                                                                    sale_service::get_sale_by_id));
    table.add("get_saleable_foods", app::listing_command(kShape, { kTarget, "get_saleable_foods error: " },
                                                         sale_service::get_saleable_foods));
    table.add("get_saleable_lots", app::argument_command<std::int64_t>("foodId", kShape,
                                                                       { kTarget, "get_saleable_lots error: " },
                                                                       sale_service::get_saleable_lots));
    table.add("get_sale_channels", app::listing_command(kShape, { kTarget, "Failed to load get_sale_channels: " },
                                                        sale_service::get_sale_channels));
}

} // namespace quorbel::commands
