#pragma once

#include "db/pool.hpp"
#include "records/list_window.hpp"
#include "records/temperature_records.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace quorbel::temperature_log_service {

// Every reading, newest first, with its unit's range and recorder's name.
Result<std::vector<TemperatureLog>> list_temperature_logs(db::Pool& pool);
// One window of them (see list_window.hpp), with the count of every match.
Result<TemperatureLogWindow> list_temperature_log_window(db::Pool& pool, TemperatureLogQuery const& query,
                                                         ListWindow const& window);
// `id` 0 records a new reading, any other id rewrites that reading; the
// recorder must be the acting user. Answers the confirmation text.
Result<std::string> insert_temperature(db::Pool& pool, TemperatureLogFromFE const& record, std::int64_t user_id);
Result<std::string> remove_temperature(db::Pool& pool, std::int64_t id, std::int64_t user_id);

} // namespace quorbel::temperature_log_service
