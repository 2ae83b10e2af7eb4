#include "commands/traceability_commands.hpp"

#include "commands/domain_commands.hpp"
#include "services/traceability_service.hpp"

namespace quorbel::commands {

namespace {

using app::CommandContext;
using app::CommandResult;

constexpr app::CommandDomain kDomain { app::RejectAs::MessageObject, "quorbel_lib::commands::traceability_commands",
                                       app::kFailedToLoad };

// A supplier's lots: the whole list, or suggestions when the page gives a
// `limit` (a supplier delivers lots without end).
CommandResult get_supplier_lots(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const supplier_id = TRY(context.args().required<std::int64_t>("supplierId"));
    auto const query = TRY(context.args().fields<LotPickQuery>());
    if (auto const asked = TRY(app::detail::asked_window(context, query)))
        return app::answer(traceability_service::find_supplier_lots(*state->pool, supplier_id, *asked), kDomain,
                           context.name());
    return app::answer(traceability_service::get_supplier_lots(*state->pool, supplier_id), kDomain, context.name());
}

} // namespace

void register_traceability_commands(app::CommandTable& table)
{
    app::DomainCommands commands(table, kDomain);
    commands.listing("get_traceable_suppliers", traceability_service::get_traceable_suppliers);
    commands.add("get_supplier_lots", get_supplier_lots);
    commands.windowed_listing<LotPickQuery>("get_internal_lots", traceability_service::get_internal_lots,
                                            [](db::Pool& pool, LotPickQuery const&, ListWindow const& window) {
                                                return traceability_service::find_internal_lots(pool, window);
                                            });
    commands.argument<std::int64_t>("trace_forward", "lotId", traceability_service::trace_forward);
    commands.argument<std::int64_t>("trace_backward", "lotId", traceability_service::trace_backward);
}

} // namespace quorbel::commands
