#include "commands/recall_commands.hpp"

#include "commands/service_commands.hpp"
#include "services/recall_service.hpp"

namespace quorbel::commands {

namespace {

using app::CommandContext;
using app::CommandResult;

constexpr auto kShape = app::RejectAs::Plain;
constexpr std::string_view kTarget = "quorbel_lib::commands::recall_commands";

CommandResult reopen_lot(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const lot_id = TRY(context.args().required<std::int64_t>("lotId"));
    auto const reason = TRY(context.args().required<std::string>("reason"));
    auto const user_id = TRY(app::logged_user_id(*state, kShape));
    return app::answer(recall_service::reopen_lot(*state->pool, lot_id, reason, user_id), kShape,
                       { kTarget, "reopen_lot error: " });
}

} // namespace

void register_recall_commands(app::CommandTable& table)
{
    table.add("create_recall", app::user_write_command<NewRecallDto>("data", kShape, { kTarget, "create_recall error: " },
                                                                     recall_service::create_recall_from_qc));
    table.add("apply_lot_consequence",
              app::user_write_command<ApplyConsequenceDto>("data", kShape, { kTarget, "apply_lot_consequence error: " },
                                                           recall_service::apply_lot_consequence));
    table.add("preview_recall", app::argument_command<std::int64_t>("lotId", kShape, { kTarget, "preview_recall error: " },
                                                                    recall_service::preview_recall));
    table.add("get_lot_statuses",
              app::listing_command(kShape, { kTarget, "get_lot_statuses error: " }, recall_service::get_lot_statuses));
    table.add("get_recalls", app::listing_command(kShape, { kTarget, "get_recalls error: " }, recall_service::list_recalls));
    table.add("get_recall_customers",
              app::argument_command<std::int64_t>("recallId", kShape, { kTarget, "get_recall_customers error: " },
                                                  recall_service::get_recall_customers));
    table.add("delete_recall", app::user_write_command<std::int64_t>("recallId", kShape, { kTarget, "delete_recall error: " },
                                                                     recall_service::delete_recall));
    table.add("get_lot_descendants_preview",
              app::argument_command<std::int64_t>("lotId", kShape, { kTarget, "get_lot_descendants_preview error: " },
                                                  recall_service::get_lot_descendants_preview));
    table.add("get_blocked_lots",
              app::listing_command(kShape, { kTarget, "get_blocked_lots error: " }, recall_service::get_blocked_lots));
    table.add("reopen_lot", reopen_lot);
}

} // namespace quorbel::commands
