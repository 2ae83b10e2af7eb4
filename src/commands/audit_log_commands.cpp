#include "commands/audit_log_commands.hpp"

#include "commands/domain_commands.hpp"
#include "services/audit_log_services.hpp"

namespace quorbel::commands {

namespace {

constexpr app::CommandDomain kDomain { app::RejectAs::Plain, "quorbel_lib::commands::audit_log_commands",
                                       app::kFailedToLoadSubject };

} // namespace

void register_audit_log_commands(app::CommandTable& table)
{
    app::DomainCommands commands(table, kDomain);
    commands.windowed_listing<AuditLogQuery>("get_audit_logs", audit_log_services::get_audit_logs,
                                             audit_log_services::get_audit_log_window);
}

} // namespace quorbel::commands
