/*
 * Lists temperature readings with their unit and recorder spelled out, and saves or removes single
 * readings through audited_write. Both listings pass their raw rows to describe_logs, which joins
 * them in memory with maps keyed by unit or user id. A reading without a match in those maps is
 * still listed, with a placeholder for what is unknown. Saving validates the request first, then
 * inserts when the id is 0 and updates otherwise.
 */
#include "services/temperature_log_service.hpp"

#include "ground/logging.hpp"
#include "repositories/storage_unit_repository.hpp"
#include "repositories/temperature_log_repository.hpp"
#include "repositories/user_repository.hpp"
#include "services/audited_write.hpp"
#include "steps/temperature_checks.hpp"

#include <fmt/format.h>

#include <unordered_map>

namespace quorbel::temperature_log_service {

namespace {

constexpr std::string_view kTarget = "quorbel_lib::services::temperature_log_service";
constexpr std::string_view kTable = "temperature_logs";
constexpr std::string_view kUnknown = "?";

// Applies to new and changed readings alike: whoever sends the request must also be the recorder
// named in it. That is tested before the values, so a mismatch is answered as unauthorized even if
// the temperature is wrong too.
Result<void> validate(TemperatureLogFromFE const& record, std::int64_t user_id)
{
    if (record.recorded_by_user_id != user_id)
        return std::unexpected(AppError::unauthorized());
    TRY(temperature_checks::check_temperature(record.temperature));
    return temperature_checks::check_date_time(record.recorded_at, "La data e ora della rilevazione");
}

// The type names of each unit, in type-name order, joined by ", ".
Result<std::unordered_map<std::int64_t, std::string>> type_names_by_unit(db::Connection& connection)
{
    std::unordered_map<std::int64_t, std::string> names;
    for (auto const& link : TRY(storage_unit_repository::list_storage_unit_types(connection))) {
        // Indexing creates an empty string at a unit's first link, which is why the separator
        // depends on emptiness: "A" then "B" becomes "A, B". The order is that of the query;
        // nothing is sorted here. A unit without links gets no entry at all.
        auto& joined = names[link.storage_id];
        joined += (joined.empty() ? "" : ", ") + link.type.name;
    }
    return names;
}

// Rows are moved into the map, so the list read from the repository is used up here. The key
// remains readable because moving a row does not alter its integer id.
Result<std::unordered_map<std::int64_t, StorageUnitRow>> units_by_id(db::Connection& connection)
{
    std::unordered_map<std::int64_t, StorageUnitRow> units;
    for (auto& unit : TRY(storage_unit_repository::list_storage_units(connection)))
        units.emplace(unit.id, std::move(unit));
    return units;
}

// Holds only the users get_active_users returns; readings by anyone else are listed with "?" as
// the recorder.
Result<std::unordered_map<std::int64_t, std::string>> user_names_by_id(db::Connection& connection)
{
    std::unordered_map<std::int64_t, std::string> names;
    for (auto const& user : TRY(user_repository::get_active_users(connection)))
        names.emplace(user.id, user.first_name + " " + user.last_name);
    return names;
}

// The readings with their unit's range and recorder's name: three reads of
// the small tables, whatever the number of readings.
Result<std::vector<TemperatureLog>> describe_logs(db::Connection& connection, std::vector<TemperatureLogRow>&& rows)
{
    auto const units = TRY(units_by_id(connection));
    auto const types = TRY(type_names_by_unit(connection));
    auto const users = TRY(user_names_by_id(connection));

    std::vector<TemperatureLog> logs;
    logs.reserve(rows.size());
    for (auto& row : rows) {
        // The three lookups are independent: a known unit without types shows its code and name
        // but "?" as its type, and a missing recorder does not affect the unit's fields.
        auto const unit = units.find(row.storage_unit_id);
        auto const type = types.find(row.storage_unit_id);
        auto const user = users.find(row.recorded_by_user_id);
        auto const known_unit = unit != units.end();
        // A missing unit leaves both limits empty rather than 0, which would read as a real
        // temperature limit. Date and notes are moved out of the row, so it must not be used
        // afterwards.
        logs.push_back(TemperatureLog {
            .id = row.id,
            .storage_unit_id = row.storage_unit_id,
            .storage_code = known_unit ? unit->second.code : std::string(kUnknown),
            .storage_name = known_unit ? unit->second.name : std::string(kUnknown),
            .storage_type = type != types.end() ? type->second : std::string(kUnknown),
            .storage_min_temperature = known_unit ? unit->second.min_temperature : std::nullopt,
            .storage_max_temperature = known_unit ? unit->second.max_temperature : std::nullopt,
            .recorded_by_user_id = row.recorded_by_user_id,
            .recorded_by_user_name = user != users.end() ? user->second : std::string(kUnknown),
            .recorded_at = std::move(row.recorded_at),
            .temperature = row.temperature,
            .notes = std::move(row.notes),
        });
    }
    return logs;
}

} // namespace

Result<std::vector<TemperatureLog>> list_temperature_logs(db::Pool& pool)
{
    auto connection = TRY(pool.acquire());
    // The same connection serves the readings and the lookups that describe them.
    return describe_logs(*connection, TRY(temperature_log_repository::list_temperature_logs(*connection)));
}

Result<TemperatureLogWindow> list_temperature_log_window(db::Pool& pool, TemperatureLogQuery const&,
                                                         ListWindow const& window)
{
    auto connection = TRY(pool.acquire());
    auto window_rows = TRY(temperature_log_repository::get_window(*connection, window));
    // Only the `rows` member is moved from, so `count` can still be read for the answer below.
    auto rows = TRY(describe_logs(*connection, std::move(window_rows.rows)));
    return TemperatureLogWindow { window_rows.count, std::move(rows) };
}

Result<std::string> insert_temperature(db::Pool& pool, TemperatureLogFromFE const& record, std::int64_t user_id)
{
    TRY(validate(record, user_id));
    audit_log_repository::Journal const journal { kTable, user_id };
    // Id 0 means a reading not stored yet. Each branch gives its own confirmation text, so the
    // caller can tell which one ran.
    if (record.id == 0) {
        auto const insert = [&](db::WriteTransaction& transaction) -> Result<std::int64_t> {
            // The unit is checked inside the transaction that writes the reading, and a refusal
            // there ends the callback before the insert.
            TRY(temperature_checks::check_storage_unit(transaction, record.storage_unit_id));
            return temperature_log_repository::insert(transaction, record);
        };
        auto const id = TRY(audited_write::create(pool, journal, insert));
        logging::debug(kTarget, fmt::format("Created temperature_log with id={}", id));
        return std::string("Dati salvati correttamente");
    }
    TRY(audited_write::update(pool, journal, record.id, [&](db::WriteTransaction& transaction) -> Result<int> {
        // Checked on updates as well, since the changed reading may name a different unit from the
        // stored one.
        TRY(temperature_checks::check_storage_unit(transaction, record.storage_unit_id));
        return temperature_log_repository::update(transaction, record);
    }));
    logging::debug(kTarget, fmt::format("Updated temperature_log with id={}", record.id));
    return std::string("Dati aggiornati correttamente");
}

Result<std::string> remove_temperature(db::Pool& pool, std::int64_t id, std::int64_t user_id)
{
    // The acting user is passed on for the journal, while the callback needs nothing but the id,
    // which it captures by value.
    TRY(audited_write::remove(pool, { kTable, user_id }, id, [id](db::WriteTransaction& transaction) {
        return temperature_log_repository::remove(transaction, id);
    }));
    logging::debug(kTarget, fmt::format("Deleted temperature_log with id={}", id));
    return std::string("Dati eliminati correttamente");
}

} // namespace quorbel::temperature_log_service
