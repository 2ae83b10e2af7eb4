#include "repositories/temperature_log_repository.hpp"

namespace quorbel::temperature_log_repository {

namespace {

constexpr char const* kSelect = "SELECT id, storage_unit_id, recorded_by_user_id, recorded_at, temperature, notes "
                                "FROM temperature_logs";

TemperatureLogRow map_log(db::Row const& row)
{
    return TemperatureLogRow {
        .id = row.integer("id"),
        .storage_unit_id = row.integer("storage_unit_id"),
        .recorded_by_user_id = row.integer("recorded_by_user_id"),
        .recorded_at = row.text("recorded_at"),
        .temperature = row.real("temperature"),
        .notes = row.optional_text("notes"),
    };
}

} // namespace

Result<std::vector<TemperatureLogRow>> list_temperature_logs(db::Connection& connection)
{
    return connection.query<TemperatureLogRow>(std::string(kSelect) + " ORDER BY recorded_at DESC", map_log);
}

Result<TemperatureLogRow> get_by_id(db::Connection& connection, std::int64_t id)
{
    auto row = TRY(connection.query_optional<TemperatureLogRow>(std::string(kSelect) + " WHERE id = ?", map_log, id));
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
