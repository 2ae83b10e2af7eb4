/*
 * Offers the recall operations and the lot statuses around them: previews and lists are read
 * without a login, while creating or deleting a recall, applying a consequence and reopening a lot
 * are done in the name of the logged-in user. All but the reopening fit the ready-made
 * registrations.
 */
#include "commands/recall_commands.hpp"

#include "commands/domain_commands.hpp"
#include "services/recall_service.hpp"

namespace quorbel::commands {

namespace {

constexpr CommandDomain kDomain { RejectAs::Plain, "quorbel_lib::commands::recall_commands", kCommandError };

// Written by hand because it needs both `lotId` and `reason`, while `user_write` reads a single
// key. The arguments are checked before the login, and any failure returns before the service
// touches the lot.
CommandResult reopen_lot(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const lot_id = TRY(context.args().required<std::int64_t>("lotId"));
    auto const reason = TRY(context.args().required<std::string>("reason"));
    auto const user_id = TRY(logged_user_id(*state, kDomain.shape));
    return answer(recall_service::reopen_lot(*state->pool, lot_id, reason, user_id), kDomain, context.name());
}

} // namespace

void register_recall_commands(CommandTable& table)
{
    DomainCommands commands(table, kDomain);
    commands.user_write<NewRecallDto>("create_recall", "data", recall_service::create_recall_from_qc);
    commands.user_write<ApplyConsequenceDto>("apply_lot_consequence", "data", recall_service::apply_lot_consequence);
    commands.argument<std::int64_t>("preview_recall", "lotId", recall_service::preview_recall);
    commands.listing("get_lot_statuses", recall_service::get_lot_statuses);
    // `list_recall_window` answers only when the query has a `limit`.
    commands.windowed_listing<RecallQuery>("get_recalls", recall_service::list_recalls,
                                           recall_service::list_recall_window);
    commands.argument<std::int64_t>("get_recall_customers", "recallId", recall_service::get_recall_customers);
    commands.user_write<std::int64_t>("delete_recall", "recallId", recall_service::delete_recall);
    commands.argument<std::int64_t>("get_lot_descendants_preview", "lotId",
                                    recall_service::get_lot_descendants_preview);
    commands.listing("get_blocked_lots", recall_service::get_blocked_lots);
    commands.add("reopen_lot", reopen_lot);
}

} // namespace quorbel::commands
