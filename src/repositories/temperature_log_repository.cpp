#include "repositories/temperature_log_repository.hpp"

#include "db/list_description.hpp"
#include "db/list_window_read.hpp"
#include "db/row_reading.hpp"

#include <array>

namespace quorbel::temperature_log_repository {

namespace {

std::string select_logs() { return "SELECT " + db::columns_of<TemperatureLogRow>() + " FROM temperature_logs"; }

// What a reading's row shows, each cell searched as it is shown: the time,
// the recorder ("?" once no longer an active user), the unit with its limits
// ("Cella 1 [min: 0°C - max: 4°C]", "?" for a unit since deleted) and the
// reading as sent ("4.5 °C"). The unit's code and the notes are not shown.
constexpr std::array kReadingColumns {
    db::ListColumn { .heading = "data-e-ora", .kind = db::CellKind::date_time, .source = "t.recorded_at" },
    db::ListColumn { .heading = "operatore",
                     .kind = db::CellKind::composite,
                     .source = "ifnull(u.first_name || ' ' || u.last_name, '?')" },
    db::ListColumn { .heading = "dispositivo",
                     .kind = db::CellKind::composite,
                     .source = "ifnull(su.name, '?') || ' [min: ' || ifnull(plain_number(su.min_temperature), '') "
                               "|| '°C - max: ' || ifnull(plain_number(su.max_temperature), '') || '°C]'" },
    db::ListColumn {
        .heading = "temp-rilevata", .kind = db::CellKind::composite, .source = "plain_number(t.temperature) || ' °C'" },
};

// A reading's text changes with the reading, its unit's name and limits,
// and its recorder's name or whether they are still active.
constexpr std::array kReadingSources {
    db::KeptSource { .table = "temperature_logs",
                     .rows = "SELECT {row}.id",
                     .columns = "storage_unit_id, recorded_by_user_id, recorded_at, temperature" },
    db::KeptSource { .table = "storage_units",
                     .rows = "SELECT id FROM temperature_logs WHERE storage_unit_id = {row}.id",
                     .columns = "id, name, min_temperature, max_temperature" },
    db::KeptSource { .table = "users",
                     .rows = "SELECT id FROM temperature_logs WHERE recorded_by_user_id = {row}.id",
                     .columns = "id, first_name, last_name, active" },
};

} // namespace

// Readings of one time come newest id first.
db::ListDescription const reading_list {
    .record = "t.id, t.storage_unit_id, t.recorded_by_user_id, t.recorded_at, t.temperature, t.notes",
    .from = "FROM temperature_logs t LEFT JOIN storage_units su ON su.id = t.storage_unit_id "
            "LEFT JOIN users u ON u.id = t.recorded_by_user_id AND u.active = 1",
    .columns = kReadingColumns,
    .filters = "1",
    .order = "ORDER BY t.recorded_at DESC, t.id DESC",
    .next_parameter = 2,
    .index = { .name = "list_search_readings",
               .id = "t.id",
               .sources = kReadingSources,
               .first_day = "t.recorded_at",
               .latest_first = true },
};

Result<std::vector<TemperatureLogRow>> list_temperature_logs(db::Connection& connection)
{
    return connection.query<TemperatureLogRow>(select_logs() + " ORDER BY recorded_at DESC",
                                               db::read<TemperatureLogRow>);
}

Result<TemperatureLogWindowRows> get_window(db::Connection& connection, ListWindow const& window)
{
    static db::IndexedStatements const statements(reading_list);
    return db::read_record_window<TemperatureLogRow>(connection, reading_list, statements, { .window = window });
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
