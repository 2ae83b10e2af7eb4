/*
 * Registers the lot commands: two reads by id, a windowed list and the allocation of lots. Reading
 * a lot has its own handler, while the rest are bound to the service through DomainCommands.
 */
#include "commands/lot_commands.hpp"

#include "commands/domain_commands.hpp"
#include "services/lot_service.hpp"

namespace quorbel::commands {

namespace {

constexpr CommandDomain kDomain { RejectAs::Plain, "quorbel_lib::commands::lot_commands", kFailedToLoad };

// The lot id travels under `storageId`, as the callers have always sent it.
CommandResult get_lot_by_id(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    // The key must stay in step with the callers: a call that sends "lotId" instead is rejected
    // for a missing argument.
    auto const lot_id = TRY(context.args().required<std::int64_t>("storageId"));
    return answer(lot_service::get_lot_by_id(*state->pool, lot_id), kDomain, context.name());
}

} // namespace

void register_lot_commands(CommandTable& table)
{
    DomainCommands commands(table, kDomain);
    commands.add("get_lot_by_id", get_lot_by_id);
    // The argument is an array, so one call carries several allocations and gets one answer for
    // all of them.
    commands.argument<std::vector<LotStorage>>("set_lot_storage", "lotStorage", lot_service::allocate_lot);
    commands.windowed_listing<LotStorageQuery>("get_lot_storage", lot_service::list_lots_to_allocate,
                                               lot_service::list_lot_storage_window);
    // Here storageId is passed to a lookup by storage id, whereas get_lot_by_id uses the same key
    // for a lot id.
    commands.argument<std::int64_t>("get_lot_storage_by_storage_id", "storageId",
                                    lot_service::get_lot_storage_by_storage_id);
}

} // namespace quorbel::commands
