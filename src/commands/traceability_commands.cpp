/*
 * Registers read-only lookups that follow lots from suppliers and through the internal ones,
 * forward or backward from a given lot. None of them asks for a login, and they share one failure
 * wording, set in the domain.
 */
#include "commands/traceability_commands.hpp"

#include "commands/domain_commands.hpp"
#include "services/traceability_service.hpp"

namespace quorbel::commands {

namespace {

constexpr CommandDomain kDomain { RejectAs::MessageObject, "quorbel_lib::commands::traceability_commands",
                                  kFailedToLoad };

} // namespace

void register_traceability_commands(CommandTable& table)
{
    DomainCommands commands(table, kDomain);
    commands.listing("get_traceable_suppliers", traceability_service::get_traceable_suppliers);
    // A supplier delivers lots without end: the page asks for suggestions a
    // window at a time.
    commands.keyed_windowed_listing<std::int64_t, LotPickQuery>("get_supplier_lots", "supplierId",
                                                                traceability_service::get_supplier_lots,
                                                                traceability_service::find_supplier_lots);
    // `windowed_listing` calls its window function with the pool, the query and the window, but
    // `find_internal_lots` has no use for the query. The lambda drops it; the query type is still
    // needed, because the window is worked out from its fields.
    commands.windowed_listing<LotPickQuery>("get_internal_lots", traceability_service::get_internal_lots,
                                            [](db::Pool& pool, LotPickQuery const&, ListWindow const& window) {
                                                return traceability_service::find_internal_lots(pool, window);
                                            });
    commands.argument<std::int64_t>("trace_forward", "lotId", traceability_service::trace_forward);
    commands.argument<std::int64_t>("trace_backward", "lotId", traceability_service::trace_backward);
}

} // namespace quorbel::commands
