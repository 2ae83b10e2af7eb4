/*
 * Keeps the maintenance plans, each with an interval in days for one type of work on a piece of
 * equipment or a storage unit. Both reads share one select that joins in the names to show, while
 * writes touch the plan's own table only. Plans are retired through the active flag rather than
 * deleted, so a retired plan can still be read.
 */
#include "repositories/maintenance_plan_repository.hpp"

#include "db/row_reading.hpp"

namespace quorbel::maintenance_plan_repository {

namespace {

// Left joins keep a plan whose equipment, unit or user is gone, with nulls.
constexpr char const* kSelect = "SELECT p.id, p.equipment_id, e.code AS equipment_code, e.name AS equipment_name, "
                                "p.storage_unit_id, s.name AS storage_name, p.maintenance_type, p.interval_days, "
                                "p.description, p.responsible_user_id, "
                                "(u.first_name || ' ' || u.last_name) AS responsible_name, p.notes, p.active, "
                                "p.created_at, p.created_by "
                                "FROM maintenance_plans p "
                                "LEFT JOIN equipment e ON e.id = p.equipment_id "
                                "LEFT JOIN storage_units s ON s.id = p.storage_unit_id "
                                "LEFT JOIN users u ON u.id = p.responsible_user_id";

} // namespace

// Descending order puts active plans first because the flag is stored as 1 or 0; the id fixes the
// order of plans with the same type.
Result<std::vector<MaintenancePlanRow>> get_all(db::Connection& connection)
{
    return connection.query<MaintenancePlanRow>(
        std::string(kSelect) + " ORDER BY p.active DESC, p.maintenance_type, p.id", db::read<MaintenancePlanRow>);
}

Result<MaintenancePlanRow> get_by_id(db::Connection& connection, std::int64_t id)
{
    return db::query_one<MaintenancePlanRow>(connection, std::string(kSelect) + " WHERE p.id = ?",
                                             db::read<MaintenancePlanRow>, id);
}

// The 1 among the marks is the active flag, so eight values are bound for nine columns.
Result<std::int64_t> insert(db::WriteTransaction& transaction, CreateMaintenancePlan const& plan, std::int64_t user_id)
{
    TRY(transaction.execute("INSERT INTO maintenance_plans (equipment_id, storage_unit_id, maintenance_type, "
                            "interval_days, description, responsible_user_id, notes, active, created_by) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?)",
                            plan.equipment_id, plan.storage_unit_id, plan.maintenance_type, plan.interval_days,
                            plan.description, plan.responsible_user_id, plan.notes, user_id));
    return transaction.last_insert_id();
}

// Replaces each editable column, the active flag included, so this is also the way to bring a
// retired plan back. A caller changing one field must pass the others as they are stored. The
// creation columns stay untouched.
Result<int> update(db::WriteTransaction& transaction, UpdateMaintenancePlan const& plan)
{
    return transaction.execute("UPDATE maintenance_plans SET equipment_id = ?, storage_unit_id = ?, "
                               "maintenance_type = ?, interval_days = ?, description = ?, responsible_user_id = ?, "
                               "notes = ?, active = ? WHERE id = ?",
                               plan.equipment_id, plan.storage_unit_id, plan.maintenance_type, plan.interval_days,
                               plan.description, plan.responsible_user_id, plan.notes, plan.active, plan.id);
}

// Retiring a plan twice still answers 1, because SQLite counts the rows an UPDATE matches even
// when the value stays the same.
Result<int> deactivate(db::WriteTransaction& transaction, std::int64_t id)
{
    return transaction.execute("UPDATE maintenance_plans SET active = 0 WHERE id = ?", id);
}

} // namespace quorbel::maintenance_plan_repository
