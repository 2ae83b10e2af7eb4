#include "repositories/temperature_log_repository.hpp"

#include "db/row_reading.hpp"
#include "db/window_count.hpp"

namespace quorbel::temperature_log_repository {

namespace {

std::string select_logs() { return "SELECT " + db::columns_of<TemperatureLogRow>() + " FROM temperature_logs"; }

// The readings whose shown texts contain the search (?1; none matches all):
// the time (stored or shown), the reading ("4.5 °C"), the unit's name with
// its limits ("Cella 1 [min: 0°C - max: 4°C]", the units tested once, not
// per reading). The recorder's name is shown only while the recorder is
// active.
constexpr char const* kMatchingLogs
    = "FROM temperature_logs t LEFT JOIN storage_units su ON su.id = t.storage_unit_id "
      "LEFT JOIN users u ON u.id = t.recorded_by_user_id AND u.active = 1 "
      "WHERE (?1 IS NULL OR t.recorded_at LIKE ?1 ESCAPE '\\' OR shown_date_time_like(?1, t.recorded_at) "
      "OR replace(t.recorded_at, 'T', ' ') LIKE ?1 ESCAPE '\\' OR plain_number_like(?1, t.temperature, ' °C') "
      "OR su.code LIKE ?1 ESCAPE '\\' OR t.storage_unit_id IN (SELECT r.id FROM storage_units r "
      "WHERE r.name || ' [min: ' || ifnull(plain_number(r.min_temperature), '') || '°C - max: ' "
      "|| ifnull(plain_number(r.max_temperature), '') || '°C]' LIKE ?1 ESCAPE '\\') "
      "OR u.first_name || ' ' || u.last_name LIKE ?1 ESCAPE '\\' OR t.notes LIKE ?1 ESCAPE '\\') ";

} // namespace

Result<std::vector<TemperatureLogRow>> list_temperature_logs(db::Connection& connection)
{
    return connection.query<TemperatureLogRow>(select_logs() + " ORDER BY recorded_at DESC",
                                               db::read<TemperatureLogRow>);
}

Result<std::vector<TemperatureLogRow>> list_window(db::Connection& connection, ListWindow const& window)
{
    return connection.query<TemperatureLogRow>(
        std::string("SELECT t.id, t.storage_unit_id, t.recorded_by_user_id, t.recorded_at, t.temperature, t.notes ")
            + kMatchingLogs + "ORDER BY t.recorded_at DESC, t.id DESC LIMIT ?2 OFFSET ?3",
        db::read<TemperatureLogRow>, window.search_pattern(), window.limit, window.offset);
}

Result<WindowCount> count_matching(db::Connection& connection, ListWindow const& window, std::size_t rows)
{
    return db::count_window(connection, std::string("SELECT 1 ") + kMatchingLogs, window, rows,
                            window.search_pattern());
}

Result<std::int64_t> insert(db::WriteTransaction& transaction, TemperatureLogFromFE const& log)
{
    TRY(transaction.execute("INSERT INTO temperature_logs (storage_unit_id, recorded_by_user_id, recorded_at, "
                            "temperature, notes) VALUES (?, ?, ?, ?, ?)",
                            log.storage_unit_id, log.recorded_by_user_id, log.recorded_at, log.temperature, log.notes));
    return transaction.last_insert_id();
}

Result<int> update(db::WriteTransaction& transaction, TemperatureLogFromFE const& log)
{
    return transaction.execute("UPDATE temperature_logs SET storage_unit_id = ?, recorded_by_user_id = ?, "
                               "recorded_at = ?, temperature = ?, notes = ? WHERE id = ?",
                               log.storage_unit_id, log.recorded_by_user_id, log.recorded_at, log.temperature,
                               log.notes, log.id);
}

Result<int> remove(db::WriteTransaction& transaction, std::int64_t id)
{
    return transaction.execute("DELETE FROM temperature_logs WHERE id = ?", id);
}

} // namespace quorbel::temperature_log_repository
