#pragma once

#include "db/list_description.hpp"
#include "db/pool.hpp"
#include "records/list_window.hpp"
#include "records/temperature_records.hpp"

#include <cstdint>
#include <vector>

// Temperature incidents. Writers run on the caller's transaction.
namespace quorbel::temperature_incident_repository {

// Answers the new incident's id.
Result<std::int64_t> insert(db::WriteTransaction& transaction, NewTemperatureIncident const& incident);
// A missing row is NotFound.
Result<TemperatureIncidentRecord> find_by_id(db::Connection& connection, std::int64_t id);
// Rewrites the temperature, description and action only; both answer the
// rows changed.
Result<int> update(db::WriteTransaction& transaction, double detected_temperature, std::string const& description,
                   std::string const& corrective_action, std::int64_t id);
Result<int> remove(db::WriteTransaction& transaction, std::int64_t id);

// Every incident whose unit and responsible user exist, once per placement it
// closed and, for a moved placement, once per placement it opened for that
// lot and which is still open: newest `detected_at` first (as text), then
// incident id, then lot number. An incident that closed none gives one row
// with `lot_id` 0.
Result<std::vector<TemperatureIncidentListRow>> list_with_lot_details(db::Connection& connection);
// The incidents list's description: the cells an incident's row shows,
// each of which its search looks at as shown, and its order (newest
// `detected_at` first, then newest id).
extern db::ListDescription const incident_list;
// The same rows for one window of the incidents whose shown text contains
// the search, and the count of every such incident.
Result<std::vector<TemperatureIncidentListRow>> list_window(db::Connection& connection, ListWindow const& window);
Result<WindowCount> count_matching(db::Connection& connection, ListWindow const& window, std::size_t rows);

} // namespace quorbel::temperature_incident_repository
