#pragma once

#include "db/sqlite_connection.hpp"
#include "records/delivery_records.hpp"

#include <cstdint>
#include <utility>
#include <vector>

// The three flat reads from which the delivery list is built.
namespace quorbel::delivery_repository {

// Every delivered line that has a lot, once each, latest received delivery
// first, then by line id; deliveries without a control are left out.
Result<std::vector<DeliveryRow>> get_delivery_rows(db::Connection& connection);
// Every link of a food to an allergen, with the allergen's data.
Result<std::vector<std::pair<std::int64_t, AllergenDto>>> get_food_allergens(db::Connection& connection);
// Every control result that names an issue type.
Result<std::vector<ControlIssueRow>> get_control_issues(db::Connection& connection);

} // namespace quorbel::delivery_repository
