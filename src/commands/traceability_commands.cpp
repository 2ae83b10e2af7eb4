#include "commands/traceability_commands.hpp"

#include "commands/service_commands.hpp"
#include "services/traceability_service.hpp"

namespace quorbel::commands {

namespace {

using app::RejectAs;

constexpr RejectAs kShape = RejectAs::MessageObject;
constexpr std::string_view kTarget = "quorbel_lib::commands::traceability_commands";

// A supplier's lots: the whole list, or suggestions when the page gives a
// `limit` (a supplier delivers lots without end).
app::Command supplier_lots_command()
{
    return [](app::CommandContext const& context) -> app::CommandResult {
        static constexpr app::FailureLog kLog { kTarget, "Failed to load get_supplier_lots: " };
        auto const state = TRY(context.app_state());
        auto const supplier_id = TRY(context.args().required<std::int64_t>("supplierId"));
        auto const query = TRY(context.args().fields<LotPickQuery>());
        if (auto const asked = window_of(query))
            return app::answer(traceability_service::find_supplier_lots(*state->pool, supplier_id, *asked), kShape,
                               kLog);
        return app::answer(traceability_service::get_supplier_lots(*state->pool, supplier_id), kShape, kLog);
    };
}

} // namespace

void register_traceability_commands(app::CommandTable& table)
{
    table.add("get_traceable_suppliers",
              app::listing_command(kShape, { kTarget, "Failed to load get_traceable_suppliers: " },
                                   traceability_service::get_traceable_suppliers));
    table.add("get_supplier_lots", supplier_lots_command());
    table.add("get_internal_lots",
              app::windowed_listing_command<LotPickQuery>(
                  kShape, { kTarget, "Failed to load get_internal_lots: " }, traceability_service::get_internal_lots,
                  [](db::Pool& pool, LotPickQuery const&, ListWindow const& window) {
                      return traceability_service::find_internal_lots(pool, window);
                  }));
    table.add("trace_forward",
              app::argument_command<std::int64_t>("lotId", kShape, { kTarget, "Failed to load trace_forward: " },
                                                  traceability_service::trace_forward));
    table.add("trace_backward",
              app::argument_command<std::int64_t>("lotId", kShape, { kTarget, "Failed to load trace_backward: " },
                                                  traceability_service::trace_backward));
}

} // namespace quorbel::commands
