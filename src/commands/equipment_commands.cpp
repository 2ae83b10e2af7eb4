#include "commands/equipment_commands.hpp"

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
    auto const state = TRY(context.app_state());
    auto item = TRY(context.args().required<CreateEquipment>("equipment"));
    auto const user_id = TRY(app::logged_user_id(*state, kShape));
    return app::answer(equipment_service::create_equipment(*state->pool, std::move(item), user_id), kShape);
}

CommandResult update_equipment(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto item = TRY(context.args().required<UpdateEquipment>("equipment"));
    auto const user_id = TRY(app::logged_user_id(*state, kShape));
    return app::answer(equipment_service::update_equipment(*state->pool, std::move(item), user_id), kShape);
}

CommandResult delete_equipment(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const id = TRY(context.args().required<std::int64_t>("equipmentId"));
    auto const user_id = TRY(app::logged_user_id(*state, kShape));
    return app::answer(equipment_service::deactivate_equipment(*state->pool, id, user_id), kShape);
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
