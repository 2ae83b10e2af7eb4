#include "commands/sanitization_commands.hpp"

#include "commands/service_commands.hpp"
#include "services/sanitization_service.hpp"
#include "state/app_state.hpp"

namespace quorbel::commands {

namespace {

using app::RejectAs;

// These commands reject with {"message": text} and log nothing themselves.
constexpr RejectAs kShape = RejectAs::MessageObject;

} // namespace

void register_sanitization_commands(app::CommandTable& table)
{
    table.add("get_sanitization_plans", app::listing_command(kShape, sanitization_service::get_sanitization_plans));
    table.add("create_sanitization_plan",
              app::user_write_command<SanitizationPlanDto>("plan", kShape,
                                                           sanitization_service::create_sanitization_plan));
    table.add("update_sanitization_plan",
              app::user_write_command<SanitizationPlanDto>("plan", kShape,
                                                           sanitization_service::update_sanitization_plan));
    table.add("delete_sanitization_plan",
              app::user_write_command<std::int64_t>("planId", kShape, sanitization_service::delete_sanitization_plan));

    table.add("get_sanitization_logs", app::windowed_listing_command<SanitizationLogQuery>(
                                           kShape, sanitization_service::get_sanitization_logs,
                                           sanitization_service::get_sanitization_log_window));
    table.add("get_sanitization_log_by_id",
              app::argument_command<std::int64_t>("logId", kShape, sanitization_service::get_sanitization_log_by_id));
    table.add("create_sanitization_log",
              app::user_write_command<SanitizationLogDto>("log", kShape, sanitization_service::create_sanitization_log));
    table.add("update_sanitization_log",
              app::user_write_command<SanitizationLogDto>("log", kShape, sanitization_service::update_sanitization_log));
    table.add("delete_sanitization_log",
              app::user_write_command<std::int64_t>("logId", kShape, sanitization_service::delete_sanitization_log));
}

} // namespace quorbel::commands
