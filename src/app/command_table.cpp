/*
 * Builds the table of commands the program answers and settles who may call them. Each command
 * group first adds its own entries to one table; restrict_access then goes over that table with
 * two fixed lists of names and one rule that depends on the arguments of the call. A name in
 * neither list keeps the access its registration gave it. A new command that needs a login or the
 * owner must therefore be entered here as well, spelled exactly as it was registered, because the
 * lists and the registrations are tied together only by these strings.
 */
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
#include "commands/list_search_commands.hpp"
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
#include "services/configuration_service.hpp"

#include <array>
#include <string_view>

namespace quorbel::app {

namespace {

// Commands that record who acted, and the copy of the whole database: they
// need a user logged in at the desktop.
constexpr std::array kLoggedInCommands {
    "create_department",
    "update_department",
    "delete_department",
    "create_issue_category",
    "update_issue_category",
    "create_issue_type",
    "update_issue_type",
    "create_equipment",
    "update_equipment",
    "delete_equipment",
    "create_maintenance_plan",
    "update_maintenance_plan",
    "delete_maintenance_plan",
    "create_maintenance_log",
    "update_maintenance_log",
    "delete_maintenance_log",
    "delete_storage_unit",
    "create_storage_type",
    "update_storage_type",
    "delete_storage_type",
    "get_label_templates",
    "receive_delivery",
    "update_delivery",
    "delete_lot_from_delivery",
    "create_recipe",
    "update_recipe",
    "execute_production",
    "delete_production",
    "create_menu",
    "update_menu",
    "delete_menu",
    "produce_dishes",
    "create_sale",
    "update_sale",
    "delete_sale",
    "create_qc",
    "update_qc",
    "delete_qc",
    "create_recall",
    "delete_recall",
    "reopen_lot",
    "apply_lot_consequence",
    "update_temperature_incident",
    "remove_temperature",
    "create_sanitization_plan",
    "update_sanitization_plan",
    "delete_sanitization_plan",
    "create_sanitization_log",
    "update_sanitization_log",
    "delete_sanitization_log",
    "create_document",
    "update_document",
    "delete_document",
    "backup_database",
};

// Acts that decide who may do what or change the whole installation: users
// with their roles and passwords, the LAN server and its access tokens,
// restoring the database and installing an update.
constexpr std::array kOwnerCommands {
    "insert_user",
    "update_user_data",
    "lan_server_start",
    "lan_server_stop",
    "lan_access_token_create",
    "lan_access_tokens_list",
    "lan_access_token_revoke",
    "check_database_file",
    "close_db_pool",
    "restore_database",
    "install_update",
};

// Whether the LAN server starts with the program is the owner's setting;
// the others (the theme, the last backup) are anyone's.
commands::Access setting_access(commands::CommandArgs const& args)
{
    // The argument is tested before it is read, since a call may come without a usable key; such a
    // call names no owner setting and falls under Anyone.
    auto const key = args.required<std::string>("key");
    return key && *key == configuration_service::kLanAutostartKey ? commands::Access::Owner : commands::Access::Anyone;
}

// Applies the two lists and then the one rule that needs the arguments. No name stands in both
// lists, so the order of the loops decides nothing; a name added to both would be restricted
// twice, with two different levels.
void restrict_access(commands::CommandTable& table)
{
    for (std::string_view const name : kLoggedInCommands)
        table.restrict(name, commands::Access::LoggedIn);
    for (std::string_view const name : kOwnerCommands)
        table.restrict(name, commands::Access::Owner);
    // Passes the function instead of a fixed level, because the same command writes both kinds of
    // setting: a call with kLanAutostartKey needs the owner, one that stores the theme does not.
    table.restrict("set_configuration", setting_access);
}

} // namespace

// Returns the table by value, so each call builds a complete and separate one, with the
// restrictions already in it. Callers need no further step to apply them.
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
    // Hands over the function build_router itself and not a finished router. At this point the
    // table is only partly filled and restrict_access has not run, so a router made from it here
    // would lack the later groups and the restrictions.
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
    commands::register_list_search_commands(table);
    commands::register_quality_control_commands(table);
    commands::register_recall_commands(table);
    commands::register_document_category_commands(table);
    commands::register_document_commands(table);
    commands::register_temperature_log_commands(table);
    commands::register_temperature_incident_commands(table);
    // Has to stay after the last registration, since the lists name commands from many groups. A
    // group registered below this line would not yet be in the table when its names are
    // restricted.
    restrict_access(table);
    return table;
}

} // namespace quorbel::app
