#include "commands/unit_of_measure_commands.hpp"

#include "commands/service_commands.hpp"
#include "services/unit_of_measure_service.hpp"
#include "state/app_state.hpp"

// The service logs what these commands need logged.
namespace quorbel::commands {

namespace {

using app::CommandContext;
using app::CommandResult;

constexpr auto kShape = app::RejectAs::MessageObject;

CommandResult create_unit_of_measure(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const unit = TRY(context.args().required<CreateUnitOfMeasure>("unitOfMeasure"));
    return app::answer(unit_of_measure_service::create_unit_of_measure(*state->pool, unit), kShape);
}

CommandResult update_unit_of_measure(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const unit = TRY(context.args().required<UpdateUnitOfMeasure>("unitOfMeasure"));
    return app::answer(unit_of_measure_service::update_unit_of_measure(*state->pool, unit), kShape);
}

CommandResult delete_unit_of_measure(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const id = TRY(context.args().required<std::int64_t>("unitId"));
    return app::answer(unit_of_measure_service::delete_unit_of_measure(*state->pool, id), kShape);
}

} // namespace

void register_unit_of_measure_commands(app::CommandTable& table)
{
    table.add("get_units_of_measure", app::listing_command(kShape, unit_of_measure_service::get_units_of_measure));
    table.add("create_unit_of_measure", create_unit_of_measure);
    table.add("update_unit_of_measure", update_unit_of_measure);
    table.add("delete_unit_of_measure", delete_unit_of_measure);
}

} // namespace quorbel::commands
