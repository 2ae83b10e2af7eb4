#include "commands/equipment_commands.hpp"

#include "commands/service_commands.hpp"
#include "services/equipment_service.hpp"
#include "state/app_state.hpp"

namespace quorbel::commands {

namespace {

using app::RejectAs;

// These commands reject with {"message": text} and log nothing themselves.
constexpr RejectAs kShape = RejectAs::MessageObject;

} // namespace

void register_equipment_commands(app::CommandTable& table)
{
    table.add("get_equipment", app::listing_command(kShape, equipment_service::get_equipment));
    table.add("create_equipment",
              app::user_write_command<CreateEquipment>("equipment", kShape, equipment_service::create_equipment));
    table.add("update_equipment",
              app::user_write_command<UpdateEquipment>("equipment", kShape, equipment_service::update_equipment));
    table.add("delete_equipment",
              app::user_write_command<std::int64_t>("equipmentId", kShape, equipment_service::deactivate_equipment));
}

} // namespace quorbel::commands
