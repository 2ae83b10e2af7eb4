#include "commands/equipment_commands.hpp"

#include "app/user_command.hpp"
#include "services/equipment_service.hpp"
#include "state/app_state.hpp"

namespace quorbel::commands {

namespace {

using app::CommandContext;
using app::CommandResult;
using app::RejectAs;

// These commands reject with {"message": text} and log nothing themselves.
constexpr RejectAs kShape = RejectAs::MessageObject;

CommandResult get_equipment(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    return app::answer(equipment_service::get_equipment(*state->pool), kShape);
}

CommandResult create_equipment(CommandContext const& context)
{
    return app::answer_as_user<CreateEquipment>(context, "equipment", kShape, equipment_service::create_equipment);
}

CommandResult update_equipment(CommandContext const& context)
{
    return app::answer_as_user<UpdateEquipment>(context, "equipment", kShape, equipment_service::update_equipment);
}

CommandResult delete_equipment(CommandContext const& context)
{
    return app::answer_as_user<std::int64_t>(context, "equipmentId", kShape, equipment_service::deactivate_equipment);
}

} // namespace

void register_equipment_commands(app::CommandTable& table)
{
    table.add("get_equipment", get_equipment);
    table.add("create_equipment", create_equipment);
    table.add("update_equipment", update_equipment);
    table.add("delete_equipment", delete_equipment);
}

} // namespace quorbel::commands
