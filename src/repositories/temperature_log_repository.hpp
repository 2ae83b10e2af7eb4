#pragma once

#include "db/list_description.hpp"
#include "db/list_window_read.hpp"
#include "db/sqlite_connection.hpp"
#include "db/write_transaction.hpp"
#include "records/list_window.hpp"
#include "records/temperature_records.hpp"

#include <cstdint>
#include <vector>

// Readings of storage units. Writers run on the caller's transaction.
namespace quorbel::temperature_log_repository {

// Newest `recorded_at` first, compared as text.
Result<std::vector<TemperatureLogRow>> list_temperature_logs(db::Connection& connection);
// The readings list's description: the cells a row shows, each of which
// its search looks at as shown, and its order (newest `recorded_at` first,
// then newest id).
extern db::ListDescription const reading_list;
// One window of the readings whose shown text contains the search, and the
// count of every such reading.
using TemperatureLogWindowRows = db::WindowRead<std::vector<TemperatureLogRow>>;
Result<TemperatureLogWindowRows> get_window(db::Connection& connection, ListWindow const& window);
// Answers the new id.
Result<std::int64_t> insert(db::WriteTransaction& transaction, TemperatureLogFromFE const& log);
// Rewrites every column of the reading `log.id`; both answer the rows changed.
Result<int> update(db::WriteTransaction& transaction, TemperatureLogFromFE const& log);
Result<int> remove(db::WriteTransaction& transaction, std::int64_t id);

} // namespace quorbel::temperature_log_repository
