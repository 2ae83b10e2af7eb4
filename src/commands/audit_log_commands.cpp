#include "commands/audit_log_commands.hpp"

#include "commands/service_commands.hpp"
#include "services/audit_log_services.hpp"
#include "state/app_state.hpp"

namespace quorbel::commands {

namespace {

constexpr std::string_view kTarget = "quorbel_lib::commands::audit_log_commands";

} // namespace

void register_audit_log_commands(app::CommandTable& table)
{
    table.add("get_audit_logs", app::windowed_listing_command<AuditLogQuery>(
                                    app::RejectAs::Plain, { kTarget, "Failed to load audit_logs: " },
                                    audit_log_services::get_audit_logs, audit_log_services::get_audit_log_window));
}

} // namespace quorbel::commands
