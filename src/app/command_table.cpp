#include "commands/command_table.hpp"

#include "app/route_table.hpp"
#include "commands/allergen_commands.hpp"
#include "commands/audit_log_commands.hpp"
#include "commands/company_commands.hpp"
#include "commands/configuration_commands.hpp"
#include "commands/dashboard_commands.hpp"
#include "commands/database_commands.hpp"
#include "commands/delivery_document_commands.hpp"
#include "commands/department_commands.hpp"
#include "commands/document_category_commands.hpp"
#include "commands/document_commands.hpp"
#include "commands/equipment_commands.hpp"
#include "commands/food_commands.hpp"
#include "commands/gastronomy_commands.hpp"
#include "commands/i18n.hpp"
#include "commands/issue_category_commands.hpp"
#include "commands/issue_type_commands.hpp"
#include "commands/label_commands.hpp"
#include "commands/lan_server_commands.hpp"
#include "commands/lot_commands.hpp"
#include "commands/maintenance_log_commands.hpp"
#include "commands/maintenance_plan_commands.hpp"
#include "commands/own_food_commands.hpp"
#include "commands/quality_control_commands.hpp"
#include "commands/recall_commands.hpp"
#include "commands/receiving_delivery_commands.hpp"
#include "commands/sale_commands.hpp"
#include "commands/sanitization_commands.hpp"
#include "commands/storage_unit_commands.hpp"
#include "commands/temperature_incident_commands.hpp"
#include "commands/temperature_log_commands.hpp"
#include "commands/traceability_commands.hpp"
#include "commands/unit_of_measure_commands.hpp"
#include "commands/update_commands.hpp"
#include "commands/user_commands.hpp"
#include "commands/warehouse_commands.hpp"

namespace quorbel::app {

commands::CommandTable build_command_table()
{
    commands::CommandTable table;
    commands::register_configuration_commands(table);
    commands::register_audit_log_commands(table);
    commands::register_user_commands(table);
    commands::register_i18n_commands(table);
    commands::register_company_commands(table);
    commands::register_food_commands(table);
    commands::register_allergen_commands(table);
    commands::register_department_commands(table);
    commands::register_unit_of_measure_commands(table);
    commands::register_issue_category_commands(table);
    commands::register_issue_type_commands(table);
    commands::register_update_commands(table);
    commands::register_database_commands(table);
    commands::register_lan_server_commands(table, build_router);
    commands::register_storage_unit_commands(table);
    commands::register_equipment_commands(table);
    commands::register_maintenance_plan_commands(table);
    commands::register_maintenance_log_commands(table);
    commands::register_sanitization_commands(table);
    commands::register_lot_commands(table);
    commands::register_receiving_delivery_commands(table);
    commands::register_delivery_document_commands(table);
    commands::register_warehouse_commands(table);
    commands::register_traceability_commands(table);
    commands::register_dashboard_commands(table);
    commands::register_label_commands(table);
    commands::register_own_food_commands(table);
    commands::register_gastronomy_commands(table);
    commands::register_sale_commands(table);
    commands::register_quality_control_commands(table);
    commands::register_recall_commands(table);
    commands::register_document_category_commands(table);
    commands::register_document_commands(table);
    commands::register_temperature_log_commands(table);
    commands::register_temperature_incident_commands(table);
    return table;
}

} // namespace quorbel::app
