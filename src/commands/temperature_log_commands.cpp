#include "commands/temperature_log_commands.hpp"

#include "commands/domain_commands.hpp"
#include "services/temperature_log_service.hpp"

namespace quorbel::commands {

namespace {

constexpr app::CommandDomain kDomain { app::RejectAs::Plain, "quorbel_lib::commands::temperature_log_commands",
                                       app::kFailedTo };

} // namespace

void register_temperature_log_commands(app::CommandTable& table)
{
    app::DomainCommands commands(table, kDomain);
    commands.in(kDomain.logging_as(app::kFailedToLoad))
        .windowed_listing<TemperatureLogQuery>("get_temperatures", temperature_log_service::list_temperature_logs,
                                               temperature_log_service::list_temperature_log_window);
    commands.user_write<TemperatureLogFromFE>("insert_temperature", "data",
                                              temperature_log_service::insert_temperature);
    commands.user_write<std::int64_t>("remove_temperature", "id", temperature_log_service::remove_temperature);
}

} // namespace quorbel::commands
