#include "commands/temperature_log_commands.hpp"

#include "commands/service_commands.hpp"
#include "services/temperature_log_service.hpp"

namespace quorbel::commands {

namespace {

using app::RejectAs;

constexpr std::string_view kTarget = "quorbel_lib::commands::temperature_log_commands";

} // namespace

void register_temperature_log_commands(app::CommandTable& table)
{
    table.add("get_temperatures", app::windowed_listing_command<TemperatureLogQuery>(
                                      RejectAs::Plain, { kTarget, "Failed to load get_temperatures: " },
                                      temperature_log_service::list_temperature_logs,
                                      temperature_log_service::list_temperature_log_window));
    table.add("insert_temperature",
              app::user_write_command<TemperatureLogFromFE>("data", RejectAs::Plain,
                                                            { kTarget, "Failed to insert_temperature: " },
                                                            temperature_log_service::insert_temperature));
    table.add("remove_temperature",
              app::user_write_command<std::int64_t>("id", RejectAs::Plain,
                                                    { kTarget, "Failed to remove_temperature: " },
                                                    temperature_log_service::remove_temperature));
}

} // namespace quorbel::commands
