/*
 * Registers two groups of commands, one for sanitization plans and one for the logs. In both,
 * reads run without a login and writes require one, with the argument parsed first. Plans are
 * listed whole, while logs can be read a window at a time.
 */
#include "commands/sanitization_commands.hpp"

#include "commands/domain_commands.hpp"
#include "services/sanitization_service.hpp"

namespace quorbel::commands {

namespace {

// Their own failures are logged by the service, or not at all.
constexpr CommandDomain kDomain { RejectAs::MessageObject };

} // namespace

void register_sanitization_commands(CommandTable& table)
{
    DomainCommands commands(table, kDomain);
    commands.listing("get_sanitization_plans", sanitization_service::get_sanitization_plans);
    // Creating and updating read the same record type from the same key, so the command's name
    // alone decides which service function runs.
    commands.user_write<SanitizationPlanDto>("create_sanitization_plan", "plan",
                                             sanitization_service::create_sanitization_plan);
    commands.user_write<SanitizationPlanDto>("update_sanitization_plan", "plan",
                                             sanitization_service::update_sanitization_plan);
    commands.user_write<std::int64_t>("delete_sanitization_plan", "planId",
                                      sanitization_service::delete_sanitization_plan);

    // Without a `limit` the whole list is answered. With one, a page that prints can also send
    // `printPart`, which caps the part at `kMaxPrintPartRows` and skips the count.
    commands.windowed_listing<SanitizationLogQuery>("get_sanitization_logs",
                                                    sanitization_service::get_sanitization_logs,
                                                    sanitization_service::get_sanitization_log_window);
    commands.argument<std::int64_t>("get_sanitization_log_by_id", "logId",
                                    sanitization_service::get_sanitization_log_by_id);
    commands.user_write<SanitizationLogDto>("create_sanitization_log", "log",
                                            sanitization_service::create_sanitization_log);
    commands.user_write<SanitizationLogDto>("update_sanitization_log", "log",
                                            sanitization_service::update_sanitization_log);
    commands.user_write<std::int64_t>("delete_sanitization_log", "logId",
                                      sanitization_service::delete_sanitization_log);
}

} // namespace quorbel::commands
