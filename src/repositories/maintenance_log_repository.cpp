/*
 * Reads and writes maintenance logs, joining each one to the names of its equipment, storage unit
 * and performer. The queries are put together from shared pieces of SQL: the full list, the window
 * and the single row start from the same select, and the window and its count share the same
 * search condition. The count of due work stands apart and looks only at the newest log of each
 * target and type.
 */
#include "repositories/maintenance_log_repository.hpp"

#include "db/row_reading.hpp"
#include "db/window_count.hpp"

namespace quorbel::maintenance_log_repository {

namespace {

// Left joins keep a log whose equipment, unit or user is gone, with nulls.
constexpr char const* kSelect = "SELECT l.id, l.equipment_id, e.code AS equipment_code, e.name AS equipment_name, "
                                "l.storage_unit_id, s.name AS storage_name, l.maintenance_type, l.description, "
                                "l.performed_by, (u.first_name || ' ' || u.last_name) AS performed_by_name, "
                                "l.performed_at, l.scheduled_date, l.next_due_date, l.cost, l.parts_replaced, "
                                "l.notes, l.created_at, l.created_by ";
// Kept apart from the column list so that the count can use the same joins without reading the
// columns. The search condition names e, s and u, so it works only after these joins. The text
// ends without a space, which is why each piece appended to it begins with one.
constexpr char const* kJoins = "FROM maintenance_logs l "
                               "LEFT JOIN equipment e ON e.id = l.equipment_id "
                               "LEFT JOIN storage_units s ON s.id = l.storage_unit_id "
                               "LEFT JOIN users u ON u.id = l.performed_by";
// The conversion to std::string is needed because two character pointers cannot be added.
std::string const kBase = std::string(kSelect) + kJoins;

// The logs whose shown texts contain the search (?1; none matches all).
constexpr char const* kMatching
    = " WHERE (?1 IS NULL OR e.code LIKE ?1 ESCAPE '\\' OR e.name LIKE ?1 ESCAPE '\\' "
      "OR s.name LIKE ?1 ESCAPE '\\' OR l.description LIKE ?1 ESCAPE '\\' "
      "OR u.first_name || ' ' || u.last_name LIKE ?1 ESCAPE '\\' OR l.performed_at LIKE ?1 ESCAPE '\\' "
      "OR shown_date_time_like(?1, l.performed_at) OR shown_number_like(?1, l.cost) "
      "OR l.parts_replaced LIKE ?1 ESCAPE '\\' OR l.notes LIKE ?1 ESCAPE '\\')";

// The id settles ties between logs with the same performed_at, so that successive windows neither
// repeat nor skip a log.
constexpr char const* kOrder = " ORDER BY l.performed_at DESC, l.id DESC";

} // namespace

Result<std::vector<MaintenanceLogRow>> get_all(db::Connection& connection)
{
    return connection.query<MaintenanceLogRow>(kBase + kOrder, db::read<MaintenanceLogRow>);
}

// The numbered parameters let ?1 appear many times in the condition and still be bound once,
// followed by limit as ?2 and offset as ?3. A limit of 50 with an offset of 100 gives the matching
// logs 101 to 150.
Result<std::vector<MaintenanceLogRow>> get_window(db::Connection& connection, ListWindow const& window)
{
    return connection.query<MaintenanceLogRow>(kBase + kMatching + kOrder + " LIMIT ?2 OFFSET ?3",
                                               db::read<MaintenanceLogRow>, window.search_pattern(), window.limit,
                                               window.offset);
}

// Uses the window's joins, condition and search pattern, so the total speaks of the same logs that
// the window pages through. It selects a bare 1 because only the number of rows matters.
Result<WindowCount> count_matching(db::Connection& connection, ListWindow const& window, std::size_t rows)
{
    return db::count_window(connection, std::string("SELECT 1 ") + kJoins + kMatching, window, rows,
                            window.search_pattern());
}

Result<MaintenanceLogRow> get_by_id(db::Connection& transaction, std::int64_t id)
{
    return db::query_one<MaintenanceLogRow>(transaction, kBase + " WHERE l.id = ?", db::read<MaintenanceLogRow>, id);
}

// The creator comes from user_id and the performer from the log itself, so one person can record
// work done by another.
Result<std::int64_t> insert(db::WriteTransaction& transaction, CreateMaintenanceLog const& log, std::int64_t user_id)
{
    TRY(transaction.execute("INSERT INTO maintenance_logs (equipment_id, storage_unit_id, maintenance_type, "
                            "description, performed_by, performed_at, scheduled_date, next_due_date, cost, "
                            "parts_replaced, notes, created_by) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                            log.equipment_id, log.storage_unit_id, log.maintenance_type, log.description,
                            log.performed_by, log.performed_at, log.scheduled_date, log.next_due_date, log.cost,
                            log.parts_replaced, log.notes, user_id));
    return transaction.last_insert_id();
}

// Each field of the log replaces its column, so the caller must pass the whole record: a field
// left null clears what was stored.
Result<int> update(db::WriteTransaction& transaction, UpdateMaintenanceLog const& log)
{
    return transaction.execute("UPDATE maintenance_logs SET equipment_id = ?, storage_unit_id = ?, "
                               "maintenance_type = ?, description = ?, performed_by = ?, performed_at = ?, "
                               "scheduled_date = ?, next_due_date = ?, cost = ?, parts_replaced = ?, notes = ? "
                               "WHERE id = ?",
                               log.equipment_id, log.storage_unit_id, log.maintenance_type, log.description,
                               log.performed_by, log.performed_at, log.scheduled_date, log.next_due_date, log.cost,
                               log.parts_replaced, log.notes, log.id);
}

Result<int> remove(db::WriteTransaction& transaction, std::int64_t id)
{
    return transaction.execute("DELETE FROM maintenance_logs WHERE id = ?", id);
}

// The inner query lists each distinct target and type, then picks its newest log; only those logs
// can count. IS is used for the two target columns because either may be null, and = would never
// match a null. Say a pump's log of 1 January falls due on 1 February and its next log of 3
// February on 1 March: on 10 February the first has been replaced and the second is not yet due,
// so the pump adds 0. If the newest log has no next due date, the older ones still do not count.
Result<std::int64_t> count_due(db::Connection& connection, std::string_view date)
{
    auto const counts = TRY(connection.query<std::int64_t>(
        // Only the latest log (by performed_at, then id) of each target and
        // type is still due: each one found through its index, so the log is
        // never ranked whole.
        "SELECT COUNT(*) AS due FROM maintenance_logs l "
        "WHERE l.next_due_date IS NOT NULL AND l.next_due_date <> '' AND l.next_due_date <= ?1 "
        "AND l.id IN (SELECT (SELECT x.id FROM maintenance_logs x WHERE x.equipment_id IS t.equipment_id "
        "AND x.storage_unit_id IS t.storage_unit_id AND x.maintenance_type = t.maintenance_type "
        "ORDER BY x.performed_at DESC, x.id DESC LIMIT 1) "
        "FROM (SELECT DISTINCT equipment_id, storage_unit_id, maintenance_type FROM maintenance_logs) t)",
        db::read<std::int64_t>, date));
    // COUNT without GROUP BY gives one row even for an empty table, so a first element exists.
    return counts.front();
}

} // namespace quorbel::maintenance_log_repository
