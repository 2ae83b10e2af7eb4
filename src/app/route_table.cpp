/*
 * Assembles the program's REST interface into one router. The router is built around the given
 * state, then passed by reference through the handler groups, which add their routes to that same
 * object, and is finally returned by value. `lan_server_host` hands this function itself to the
 * LAN server, so the table is built when the function is called, not when the host is described.
 */
#include "app/route_table.hpp"

#include "handlers/allergen_handlers.hpp"
#include "handlers/auth_handlers.hpp"
#include "handlers/company_handlers.hpp"
#include "handlers/dashboard_handlers.hpp"
#include "handlers/delivery_handlers.hpp"
#include "handlers/department_handlers.hpp"
#include "handlers/document_category_handlers.hpp"
#include "handlers/document_handlers.hpp"
#include "handlers/equipment_handlers.hpp"
#include "handlers/food_handlers.hpp"
#include "handlers/gastronomy_handlers.hpp"
#include "handlers/i18n_handlers.hpp"
#include "handlers/issue_category_handlers.hpp"
#include "handlers/issue_type_handlers.hpp"
#include "handlers/label_handlers.hpp"
#include "handlers/lot_handlers.hpp"
#include "handlers/maintenance_log_handlers.hpp"
#include "handlers/maintenance_plan_handlers.hpp"
#include "handlers/own_food_handlers.hpp"
#include "handlers/quality_control_handlers.hpp"
#include "handlers/recall_handlers.hpp"
#include "handlers/sale_handlers.hpp"
#include "handlers/sanitization_handlers.hpp"
#include "handlers/storage_unit_handlers.hpp"
#include "handlers/temperature_handlers.hpp"
#include "handlers/traceability_handlers.hpp"
#include "handlers/unit_of_measure_handlers.hpp"
#include "handlers/user_handlers.hpp"
#include "handlers/warehouse_handlers.hpp"

namespace quorbel::app {

// The signature has to keep fitting `lan_server::Host`, which receives the function as its last
// member. Nothing is kept between calls: each one makes a new router from the state it is given.
web::Router build_router(WebState state)
{
    // The state is moved into the router, so `state` must not be read below this line.
    web::Router router(std::move(state));
    // A handler group is reachable through this router only if its register function is called
    // here; including its header is not enough. A new group therefore needs both the include and a
    // call before the return.
    handlers::register_user_routes(router);
    handlers::register_i18n_routes(router);
    handlers::register_auth_routes(router);
    handlers::register_company_routes(router);
    handlers::register_department_routes(router);
    handlers::register_issue_type_routes(router);
    handlers::register_unit_of_measure_routes(router);
    handlers::register_allergen_routes(router);
    handlers::register_food_routes(router);
    handlers::register_issue_category_routes(router);
    handlers::register_storage_unit_routes(router);
    handlers::register_equipment_routes(router);
    handlers::register_maintenance_plan_routes(router);
    handlers::register_maintenance_log_routes(router);
    handlers::register_delivery_routes(router);
    handlers::register_sanitization_routes(router);
    handlers::register_lot_routes(router);
    handlers::register_warehouse_routes(router);
    handlers::register_temperature_routes(router);
    handlers::register_traceability_routes(router);
    handlers::register_dashboard_routes(router);
    handlers::register_label_routes(router);
    handlers::register_own_food_routes(router);
    handlers::register_gastronomy_routes(router);
    handlers::register_sale_routes(router);
    handlers::register_quality_control_routes(router);
    handlers::register_recall_routes(router);
    handlers::register_document_category_routes(router);
    handlers::register_document_routes(router);
    return router;
}

} // namespace quorbel::app
