/*
 * Reads and writes the equipment table. The reads all start from one shared SELECT and differ in
 * the clause put after it, so each yields the same columns for EquipmentRow. Writes take the
 * caller's open transaction and leave the commit to it. No row is deleted here: an item leaves use
 * by its active flag, and the reads still return it.
 */
#include "repositories/equipment_repository.hpp"

#include "db/row_reading.hpp"
#include "ground/local_time.hpp"

namespace quorbel::equipment_repository {

namespace {

// The LEFT JOIN keeps an item whose department is NULL, with an empty department name. The space
// at the end matters, since the callers append their clause directly.
constexpr char const* kSelect
    = "SELECT e.id, e.code, e.name, e.equipment_type, e.department_id, "
      "d.name AS department_name, e.brand, e.model, e.serial_number, e.location, e.purchase_date, "
      "e.maintenance_interval_days, e.notes, e.active, e.created_at, e.created_by, "
      "e.updated_at, e.updated_by "
      "FROM equipment e LEFT JOIN departments d ON d.id = e.department_id ";

} // namespace

Result<std::vector<EquipmentRow>> get_all(db::Connection& connection)
{
    return connection.query<EquipmentRow>(std::string(kSelect) + "ORDER BY e.name", db::read<EquipmentRow>);
}

Result<std::optional<EquipmentRow>> get_by_code(db::Connection& connection, std::string_view code)
{
    return connection.query_optional<EquipmentRow>(std::string(kSelect) + "WHERE e.code = ?", db::read<EquipmentRow>,
                                                   code);
}

Result<EquipmentRow> get_by_id(db::Connection& connection, std::int64_t id)
{
    return db::query_one<EquipmentRow>(connection, std::string(kSelect) + "WHERE e.id = ?", db::read<EquipmentRow>, id);
}

Result<std::int64_t> insert(db::WriteTransaction& transaction, CreateEquipment const& item, std::int64_t user_id)
{
    // Active is the literal 1 between the placeholders, so the eleven item fields are followed
    // directly by the user. TRY leaves on a failed insert before the id is read.
    TRY(transaction.execute("INSERT INTO equipment (code, name, equipment_type, department_id, brand, model, "
                            "serial_number, location, purchase_date, maintenance_interval_days, notes, active, "
                            "created_by) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?)",
                            item.code, item.name, item.equipment_type, item.department_id, item.brand, item.model,
                            item.serial_number, item.location, item.purchase_date, item.maintenance_interval_days,
                            item.notes, user_id));
    return transaction.last_insert_id();
}

Result<int> update(db::WriteTransaction& transaction, UpdateEquipment const& item, std::int64_t user_id)
{
    // Arguments bind by position: the id comes last because its placeholder is in the WHERE.
    return transaction.execute("UPDATE equipment SET code = ?, name = ?, equipment_type = ?, department_id = ?, "
                               "brand = ?, model = ?, serial_number = ?, location = ?, purchase_date = ?, "
                               "maintenance_interval_days = ?, notes = ?, active = ?, "
                               "updated_at = ?, updated_by = ? WHERE id = ?",
                               item.code, item.name, item.equipment_type, item.department_id, item.brand, item.model,
                               item.serial_number, item.location, item.purchase_date, item.maintenance_interval_days,
                               item.notes, item.active, local_time::utc_timestamp(), user_id, item.id);
}

Result<int> deactivate(db::WriteTransaction& transaction, std::int64_t id)
{
    // The update stamp stays as it was. An item already inactive still counts as one changed row.
    return transaction.execute("UPDATE equipment SET active = 0 WHERE id = ?", id);
}

} // namespace quorbel::equipment_repository
