/*
 * Registers `get_audit_logs` with AuditLogQuery as its query type and two service functions, one
 * for the list and one for a window of it. Failures carry the prefix "Failed to load audit_logs:
 * ".
 */
#include "commands/audit_log_commands.hpp"

#include "commands/domain_commands.hpp"
#include "services/audit_log_services.hpp"

namespace quorbel::commands {

namespace {

constexpr CommandDomain kDomain { RejectAs::Plain, "quorbel_lib::commands::audit_log_commands", kFailedToLoadSubject };

} // namespace

void register_audit_log_commands(CommandTable& table)
{
    DomainCommands commands(table, kDomain);
    commands.windowed_listing<AuditLogQuery>("get_audit_logs", audit_log_services::get_audit_logs,
                                             audit_log_services::get_audit_log_window);
}

} // namespace quorbel::commands
