#pragma once

#include "db/sqlite_connection.hpp"
#include "records/temperature_records.hpp"

#include <cstdint>
#include <vector>

// Readings of storage units. Writers run on the caller's transaction.
namespace quorbel::temperature_log_repository {

// Newest `recorded_at` first, compared as text.
Result<std::vector<TemperatureLogRow>> list_temperature_logs(db::Connection& connection);
// A missing row is NotFound.
Result<TemperatureLogRow> get_by_id(db::Connection& connection, std::int64_t id);
// Answers the new id.
Result<std::int64_t> insert(db::Connection& transaction, TemperatureLogFromFE const& log);
// Rewrites every column of the reading `log.id`.
Result<void> update(db::Connection& transaction, TemperatureLogFromFE const& log);
Result<void> remove(db::Connection& transaction, std::int64_t id);

} // namespace quorbel::temperature_log_repository
