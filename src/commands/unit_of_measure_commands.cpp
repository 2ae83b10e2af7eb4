/*
 * Registers the list of units of measure and the commands that change it. The changes go through
 * `argument`, so their service functions receive the pool and the parsed value, with no user id.
 */
#include "commands/unit_of_measure_commands.hpp"

#include "commands/domain_commands.hpp"
#include "services/unit_of_measure_service.hpp"

// The service logs what these commands need logged.
namespace quorbel::commands {

namespace {

// Gives only the shape of a rejection; no log target or failure line is set here.
constexpr CommandDomain kDomain { RejectAs::MessageObject };

} // namespace

void register_unit_of_measure_commands(CommandTable& table)
{
    DomainCommands commands(table, kDomain);
    commands.listing("get_units_of_measure", unit_of_measure_service::get_units_of_measure);
    commands.argument<CreateUnitOfMeasure>("create_unit_of_measure", "unitOfMeasure",
                                           unit_of_measure_service::create_unit_of_measure);
    commands.argument<UpdateUnitOfMeasure>("update_unit_of_measure", "unitOfMeasure",
                                           unit_of_measure_service::update_unit_of_measure);
    commands.argument<std::int64_t>("delete_unit_of_measure", "unitId",
                                    unit_of_measure_service::delete_unit_of_measure);
}

} // namespace quorbel::commands
