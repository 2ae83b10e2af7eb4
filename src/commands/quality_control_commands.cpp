/*
 * Registers the quality control commands over their service. Creating and updating read the same
 * record type from `data`, and every write also needs a logged-in user; the list and the lookup by
 * id do not.
 */
#include "commands/quality_control_commands.hpp"

#include "commands/domain_commands.hpp"
#include "services/quality_control_service.hpp"

namespace quorbel::commands {

namespace {

constexpr CommandDomain kDomain { RejectAs::Plain, "quorbel_lib::commands::quality_control_commands", kCommandError };

} // namespace

void register_quality_control_commands(CommandTable& table)
{
    DomainCommands commands(table, kDomain);
    commands.user_write<InternalQcDto>("create_qc", "data", quality_control_service::create_qc);
    commands.user_write<InternalQcDto>("update_qc", "data", quality_control_service::update_qc);
    commands.user_write<std::int64_t>("delete_qc", "qcId", quality_control_service::delete_qc);
    // A call with `limit` 50 goes to `get_qc_window`; a call without `limit` goes to `get_qcs`.
    commands.windowed_listing<QualityControlListQuery>("get_qcs", quality_control_service::get_qcs,
                                                       quality_control_service::get_qc_window);
    commands.argument<std::int64_t>("get_qc_by_id", "qcId", quality_control_service::get_qc_by_id);
}

} // namespace quorbel::commands
