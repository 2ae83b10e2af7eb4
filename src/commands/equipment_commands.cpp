/*
 * Registers the equipment commands: one list and three writes on behalf of the desktop user, bound
 * directly to the service. Rejections carry a message object.
 */
#include "commands/equipment_commands.hpp"

#include "commands/domain_commands.hpp"
#include "services/equipment_service.hpp"

namespace quorbel::commands {

namespace {

// Their own failures are logged by the service, or not at all.
constexpr CommandDomain kDomain { RejectAs::MessageObject };

} // namespace

void register_equipment_commands(CommandTable& table)
{
    DomainCommands commands(table, kDomain);
    commands.listing("get_equipment", equipment_service::get_equipment);
    commands.user_write<CreateEquipment>("create_equipment", "equipment", equipment_service::create_equipment);
    commands.user_write<UpdateEquipment>("update_equipment", "equipment", equipment_service::update_equipment);
    // Takes the bare id and runs deactivate_equipment, with the user id that user_write adds.
    commands.user_write<std::int64_t>("delete_equipment", "equipmentId", equipment_service::deactivate_equipment);
}

} // namespace quorbel::commands
