#include "commands/receiving_delivery_commands.hpp"

#include "commands/service_commands.hpp"
#include "services/receiving_delivery_service.hpp"
#include "state/app_state.hpp"

namespace quorbel::commands {

namespace {

using app::CommandContext;
using app::CommandResult;
using app::RejectAs;

constexpr std::string_view kTarget = "quorbel_lib::commands::receiving_delivery_commands";
constexpr std::string_view kSaved = "I dati sono stati salvati correttamente";

// A delivery written by the desktop user: the record is read before the
// login is asked for, and a failure of the service is logged.
template <class Write>
app::Command delivery_write_command(std::string_view log_prefix, Write write)
{
    return [log_prefix, write](CommandContext const& context) -> CommandResult {
        auto const state = TRY(context.app_state());
        auto const delivery = TRY(context.args().required<DeliveryDto>("data"));
        auto const user_id = TRY(app::logged_user_id(*state, RejectAs::Plain));
        return app::confirm(write(*state->pool, delivery, user_id), kSaved, RejectAs::Plain,
                            { kTarget, log_prefix });
    };
}

CommandResult delete_lot_from_delivery(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const document_id = TRY(context.args().required<std::int64_t>("deliveryDocumentId"));
    auto const lot_id = TRY(context.args().required<std::int64_t>("lotId"));
    auto const user_id = TRY(app::logged_user_id(*state, RejectAs::Plain));
    return app::confirm(receiving_delivery_service::delete_lot_from_delivery(*state->pool, document_id, lot_id,
                                                                             user_id),
                        "Carico relativo al lotto eliminato correttamente.", RejectAs::Plain,
                        { kTarget, "Failed to execute delete_lot_from_delivery(): " });
}

CommandResult delete_rejected_lot(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const id = TRY(context.args().required<std::int64_t>("id"));
    return app::confirm(receiving_delivery_service::delete_rejected_lot(*state->pool, id), "Lotto rifiutato eliminato.",
                        RejectAs::Plain, { kTarget, "Failed to delete_rejected_lot: " });
}

} // namespace

void register_receiving_delivery_commands(app::CommandTable& table)
{
    table.add("receive_delivery", delivery_write_command("Failed to execute receive_delivery(): ",
                                                         receiving_delivery_service::receive_delivery));
    table.add("update_delivery", delivery_write_command("Failed to execute update_delivery(): ",
                                                        receiving_delivery_service::update_delivery));
    table.add("delete_lot_from_delivery", delete_lot_from_delivery);
    table.add("get_deliveries", app::windowed_listing_command<DeliveryListQuery>(
                                    RejectAs::Plain, { kTarget, "Failed to get_deliveries: " },
                                    receiving_delivery_service::list_deliveries,
                                    receiving_delivery_service::list_delivery_window));
    table.add("get_rejected_lots", app::windowed_listing_command<RejectedLotQuery>(
                                       RejectAs::Plain, { kTarget, "Failed to get_rejected_lots: " },
                                       receiving_delivery_service::list_rejected_lots,
                                       receiving_delivery_service::list_rejected_lot_window));
    table.add("delete_rejected_lot", delete_rejected_lot);
}

} // namespace quorbel::commands
