#include "repositories/temperature_log_repository.hpp"

#include "db/row_reading.hpp"

namespace quorbel::temperature_log_repository {

namespace {

std::string select_logs() { return "SELECT " + db::columns_of<TemperatureLogRow>() + " FROM temperature_logs"; }

} // namespace

Result<std::vector<TemperatureLogRow>> list_temperature_logs(db::Connection& connection)
{
    return connection.query<TemperatureLogRow>(select_logs() + " ORDER BY recorded_at DESC",
                                               db::read<TemperatureLogRow>);
}

Result<TemperatureLogRow> get_by_id(db::Connection& connection, std::int64_t id)
{
    auto row = TRY(connection.query_optional<TemperatureLogRow>(select_logs() + " WHERE id = ?",
                                                                db::read<TemperatureLogRow>, id));
    if (!row)
        return std::unexpected(AppError::not_found());
    return *row;
}

Result<std::int64_t> insert(db::Connection& transaction, TemperatureLogFromFE const& log)
{
    TRY(transaction.execute("INSERT INTO temperature_logs (storage_unit_id, recorded_by_user_id, recorded_at, "
                            "temperature, notes) VALUES (?, ?, ?, ?, ?)",
                            log.storage_unit_id, log.recorded_by_user_id, log.recorded_at, log.temperature,
                            log.notes));
    return transaction.last_insert_id();
}

Result<void> update(db::Connection& transaction, TemperatureLogFromFE const& log)
{
    TRY(transaction.execute("UPDATE temperature_logs SET storage_unit_id = ?, recorded_by_user_id = ?, "
                            "recorded_at = ?, temperature = ?, notes = ? WHERE id = ?",
                            log.storage_unit_id, log.recorded_by_user_id, log.recorded_at, log.temperature,
                            log.notes, log.id));
    return {};
}

Result<void> remove(db::Connection& transaction, std::int64_t id)
{
    TRY(transaction.execute("DELETE FROM temperature_logs WHERE id = ?", id));
    return {};
}

} // namespace quorbel::temperature_log_repository
