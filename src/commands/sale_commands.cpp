#include "commands/sale_commands.hpp"

#include "commands/domain_commands.hpp"
#include "records/traceability_records.hpp"
#include "services/sale_service.hpp"

namespace quorbel::commands {

namespace {

constexpr CommandDomain kDomain { RejectAs::Plain, "quorbel_lib::commands::sale_commands", kCommandError };

// The edit reads the sale's id, then the sale, then the user.
CommandResult update_sale(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const sale_id = TRY(context.args().required<std::int64_t>("saleId"));
    auto const sale = TRY(context.args().required<NewSaleDto>("data"));
    auto const user_id = TRY(logged_user_id(*state, kDomain.shape));
    return answer(sale_service::update_sale(*state->pool, sale_id, sale, user_id), kDomain, context.name());
}

} // namespace

void register_sale_commands(CommandTable& table)
{
    DomainCommands commands(table, kDomain);
    commands.user_write<NewSaleDto>("create_sale", "data", sale_service::create_sale);
    commands.add("update_sale", update_sale);
    commands.user_write<std::int64_t>("delete_sale", "saleId", sale_service::delete_sale);
    commands.windowed_listing<SaleListQuery>("get_sales", sale_service::get_sales, sale_service::get_sale_window);
    commands.argument<std::int64_t>("get_sale_by_id", "saleId", sale_service::get_sale_by_id);
    commands.listing("get_saleable_foods", sale_service::get_saleable_foods);
    // A food made every day has lots without end: the page asks for
    // suggestions a window at a time.
    commands.keyed_windowed_listing<std::int64_t, LotPickQuery>(
        "get_saleable_lots", "foodId", sale_service::get_saleable_lots, sale_service::find_saleable_lots);
    commands.in(kDomain.logging_as(kFailedToLoad)).listing("get_sale_channels", sale_service::get_sale_channels);
}

} // namespace quorbel::commands
