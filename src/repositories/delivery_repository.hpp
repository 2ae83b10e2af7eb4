#pragma once

#include "db/list_description.hpp"
#include "db/list_window_read.hpp"
#include "db/sqlite_connection.hpp"
#include "records/delivery_records.hpp"
#include "records/list_window.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The three flat reads from which the delivery list is built, for the whole
// list or one window of it.
namespace quorbel::delivery_repository {

// A food's id with one of its allergens.
struct AllergenRow {
    std::int64_t food_id {};
    AllergenDto allergen;
};
QUORBEL_RECORD(AllergenRow, (food_id, allergen))

// Every delivered line that has a lot, once each, latest received delivery
// first, then by line id; deliveries without a control are left out.
Result<std::vector<DeliveryRow>> get_delivery_rows(db::Connection& connection);
// Every link of a food to an allergen, with the allergen's data.
Result<std::vector<AllergenRow>> get_food_allergens(db::Connection& connection);
// Every control result that names an issue type.
Result<std::vector<ControlIssueRow>> get_control_issues(db::Connection& connection);

// The deliveries as the delivery list shows them, and as the register of
// controls searches them; either reads the delivery's id.
extern db::ListDescription const delivery_list;
extern db::ListDescription const controls_register;

// The lines of one window of the deliveries that match the query's search
// and filters, in the order of get_delivery_rows, and how many deliveries
// match.
using DeliveryWindowRows = db::WindowRead<std::vector<DeliveryRow>>;
Result<DeliveryWindowRows> get_delivery_window(db::Connection& connection, DeliveryListQuery const& query,
                                               ListWindow const& window);
// The allergens of the given foods only, and the issues of the given
// controls only.
Result<std::vector<AllergenRow>> get_food_allergens_of(db::Connection& connection,
                                                       std::vector<std::int64_t> const& food_ids);
Result<std::vector<ControlIssueRow>> get_control_issues_of(db::Connection& connection,
                                                           std::vector<std::int64_t> const& control_ids);

// Where a window of the whole list begins: after the delivery with this
// received date and id.
struct DeliveryListKey {
    std::string received_date;
    std::int64_t id {};
};
// The lines of the next `deliveries` deliveries of get_delivery_rows after
// the key (from the first without one), in its order.
Result<std::vector<DeliveryRow>> get_delivery_rows_after(db::Connection& connection,
                                                         std::optional<DeliveryListKey> const& after,
                                                         std::int64_t deliveries);

} // namespace quorbel::delivery_repository
