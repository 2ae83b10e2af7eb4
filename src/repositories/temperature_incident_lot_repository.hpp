#pragma once

#include "db/sqlite_connection.hpp"
#include "db/write_transaction.hpp"
#include "records/temperature_records.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

// What an incident did to the stock: the lots it affected and the placements
// it closed and opened, so that deleting the incident undoes exactly its own
// rows. Every function runs on the caller's transaction.
namespace quorbel::temperature_incident_lot_repository {

inline constexpr std::string_view kTransferred = "trasferito";
inline constexpr std::string_view kDiscarded = "eliminato";

enum class PlacementRole {
    Closed,
    Opened,
};

Result<void> insert(db::WriteTransaction& transaction, std::int64_t incident_id, std::int64_t lot_id,
                    std::string_view evaluation_result);
Result<std::int64_t> count_by_incident(db::Connection& connection, std::int64_t incident_id);
Result<std::vector<TemperatureIncidentLotRow>> list_by_incident(db::Connection& connection, std::int64_t incident_id);
Result<void> delete_by_incident(db::WriteTransaction& transaction, std::int64_t incident_id);

// `wasted` is what the incident wasted of a placement it threw away; none for
// a placement it moved or opened.
Result<void> link_placement(db::WriteTransaction& transaction, std::int64_t incident_id, std::int64_t lot_storage_id,
                            PlacementRole role, std::optional<double> wasted = std::nullopt);
// The placements of one lot that the incident closed and are still closed,
// or that it opened and are still open; in id order.
Result<std::vector<std::int64_t>> linked_placements(db::Connection& connection, std::int64_t incident_id,
                                                    std::int64_t lot_id, PlacementRole role);
// How many placements the incident opened have been closed since: their
// stock went on elsewhere, so the incident can no longer be undone.
Result<std::int64_t> count_moved_on_placements(db::Connection& connection, std::int64_t incident_id);

} // namespace quorbel::temperature_incident_lot_repository
