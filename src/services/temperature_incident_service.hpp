#pragma once

#include "db/pool.hpp"
#include "records/list_window.hpp"
#include "records/temperature_records.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace quorbel::temperature_incident_service {

// Records the incident and, in the same transaction, its stock actions: each
// moved placement is closed and its quantity opened in the receiving units,
// each discarded one is closed and its stock written off as waste. Every
// placement named must be open and lie in the incident's unit; nothing is
// written when any is not.
Result<std::string> save_incident(db::Pool& pool, TemperatureIncidentDto const& record, std::int64_t user_id);
// Every incident with the placements it moved or threw away, newest first.
Result<std::vector<TemperatureIncident>> get_temperature_incidents(db::Pool& pool);
// One window of them (see list_window.hpp), newest first, with the count of
// every match.
Result<TemperatureIncidentWindow> list_temperature_incident_window(db::Pool& pool,
                                                                   TemperatureIncidentQuery const& query,
                                                                   ListWindow const& window);
// Rewrites temperature, description and action; the stock is never touched,
// so an action that says stock moved must match what the incident did.
Result<std::string> update_temperature_incident(db::Pool& pool, UpdateTemperatureIncidentDto const& record,
                                                std::int64_t user_id);
// Deletes the incident and undoes exactly the stock actions it wrote.
Result<std::string> delete_temperature_incident(db::Pool& pool, std::int64_t id, std::int64_t user_id);

} // namespace quorbel::temperature_incident_service
