#include "commands/traceability_commands.hpp"

#include "commands/service_commands.hpp"
#include "services/traceability_service.hpp"

namespace quorbel::commands {

namespace {

using app::RejectAs;

constexpr RejectAs kShape = RejectAs::MessageObject;
constexpr std::string_view kTarget = "quorbel_lib::commands::traceability_commands";

} // namespace

void register_traceability_commands(app::CommandTable& table)
{
    table.add("get_traceable_suppliers",
              app::listing_command(kShape, { kTarget, "Failed to load get_traceable_suppliers: " },
                                   traceability_service::get_traceable_suppliers));
    table.add("get_supplier_lots",
              app::argument_command<std::int64_t>("supplierId", kShape, { kTarget, "Failed to load get_supplier_lots: " },
                                                  traceability_service::get_supplier_lots));
    table.add("get_internal_lots",
              app::listing_command(kShape, { kTarget, "Failed to load get_internal_lots: " },
                                   traceability_service::get_internal_lots));
    table.add("trace_forward",
              app::argument_command<std::int64_t>("lotId", kShape, { kTarget, "Failed to load trace_forward: " },
                                                  traceability_service::trace_forward));
    table.add("trace_backward",
              app::argument_command<std::int64_t>("lotId", kShape, { kTarget, "Failed to load trace_backward: " },
                                                  traceability_service::trace_backward));
}

} // namespace quorbel::commands
