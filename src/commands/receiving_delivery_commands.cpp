/*
 * Handles deliveries and the lots refused from them. Receiving and updating a delivery share one
 * handler template, since they differ only in the service function called; the removals have
 * handlers of their own. The writes answer through `confirm` with a fixed Italian sentence, and
 * the lists are registered through a second registrar that carries the shorter failure line.
 */
#include "commands/receiving_delivery_commands.hpp"

#include "commands/domain_commands.hpp"
#include "services/receiving_delivery_service.hpp"
#include "state/app_state.hpp"

namespace quorbel::commands {

namespace {

// The braces leave room for the command's name, which is why the handlers pass `context.name()`
// along with the domain.
constexpr CommandDomain kDomain { RejectAs::Plain, "quorbel_lib::commands::receiving_delivery_commands",
                                  "Failed to execute {}(): " };
// The lists and the removal of a refused lot word their failure lines shorter.
constexpr auto kShortLog = kDomain.logging_as(kFailedTo);
constexpr std::string_view kSaved = "I dati sono stati salvati correttamente";

// A delivery written by the desktop user: the record is read before the
// login is asked for, and a failure of the service is logged.
template <class Write>
Command delivery_write_command(Write write)
{
    // The service function is captured by value because the command stays in the table after
    // registration has returned.
    return [write](CommandContext const& context) -> CommandResult {
        auto const state = TRY(context.app_state());
        auto const delivery = TRY(context.args().required<DeliveryDto>("data"));
        auto const user_id = TRY(logged_user_id(*state, kDomain.shape));
        return confirm(write(*state->pool, delivery, user_id), kSaved, kDomain, context.name());
    };
}

// Needs the document and the lot together, so it cannot use the one-key `user_write`. Both ids are
// read before the login, and the service gets them as document first, lot second; the two have the
// same type, so a swap would still compile.
CommandResult delete_lot_from_delivery(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const document_id = TRY(context.args().required<std::int64_t>("deliveryDocumentId"));
    auto const lot_id = TRY(context.args().required<std::int64_t>("lotId"));
    auto const user_id = TRY(logged_user_id(*state, kDomain.shape));
    return confirm(receiving_delivery_service::delete_lot_from_delivery(*state->pool, document_id, lot_id, user_id),
                   "Carico relativo al lotto eliminato correttamente.", kDomain, context.name());
}

CommandResult delete_rejected_lot(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const id = TRY(context.args().required<std::int64_t>("id"));
    // Passes `kShortLog` in place of `kDomain`, which keeps its failure line worded like those of
    // the lists.
    return confirm(receiving_delivery_service::delete_rejected_lot(*state->pool, id), "Lotto rifiutato eliminato.",
                   kShortLog, context.name());
}

} // namespace

void register_receiving_delivery_commands(CommandTable& table)
{
    DomainCommands commands(table, kDomain);
    commands.add("receive_delivery", delivery_write_command(receiving_delivery_service::receive_delivery));
    commands.add("update_delivery", delivery_write_command(receiving_delivery_service::update_delivery));
    commands.add("delete_lot_from_delivery", delete_lot_from_delivery);
    // Only what is registered through `lists` takes the short wording; `commands` keeps the
    // domain's own.
    auto lists = commands.in(kShortLog);
    lists.windowed_listing<DeliveryListQuery>("get_deliveries", receiving_delivery_service::list_deliveries,
                                              receiving_delivery_service::list_delivery_window);
    lists.windowed_listing<RejectedLotQuery>("get_rejected_lots", receiving_delivery_service::list_rejected_lots,
                                             receiving_delivery_service::list_rejected_lot_window);
    commands.add("delete_rejected_lot", delete_rejected_lot);
}

} // namespace quorbel::commands
