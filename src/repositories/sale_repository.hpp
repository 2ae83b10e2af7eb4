#pragma once

#include "db/list_description.hpp"
#include "db/sqlite_connection.hpp"
#include "db/write_transaction.hpp"
#include "records/list_window.hpp"
#include "records/sale_records.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Sales, their items and the look-ups that feed the sale form. A sale's
// "sale" stock movements belong to the stock ledger (inventory_repository),
// written and removed by the sale service beside these rows.
namespace quorbel::sale_repository {

// Inserts the header; answers the new sale's id.
Result<std::int64_t> create_sale(db::WriteTransaction& transaction, NewSaleDto const& sale);
Result<void> create_sale_item(db::WriteTransaction& transaction, std::int64_t sale_id, std::int64_t lot_id,
                              double quantity, std::optional<std::int64_t> unit_of_measure_id);
// Both answer the rows changed: none when no sale has that id.
Result<int> update_sale(db::WriteTransaction& transaction, std::int64_t sale_id, NewSaleDto const& sale);
Result<int> delete_sale(db::WriteTransaction& transaction, std::int64_t sale_id);
// Succeeds when the sale has no item.
Result<void> delete_sale_items(db::WriteTransaction& transaction, std::int64_t sale_id);

// Whether a lot was ever sold, for the guards of other domains' deletions.
Result<std::int64_t> count_sale_items_of_lot(db::Connection& connection, std::int64_t lot_id);
Result<std::int64_t> count_sale_movements_of_lot(db::Connection& connection, std::int64_t lot_id);

// Every sale whose customer exists, newest sale date first, then the higher
// id first, each with its items whose lot and food exist, by item id.
Result<std::vector<SaleSummary>> get_sales_with_items(db::Connection& connection);
// Where a window of that list begins: after the sale of this date and id.
struct SaleListKey {
    std::string sale_date;
    std::int64_t id {};
};
// The next `sales` sales of get_sales_with_items after the key (from the
// first without one), in its order.
Result<std::vector<SaleSummary>> get_sales_after(db::Connection& connection, std::optional<SaleListKey> const& after,
                                                 std::int64_t sales);
// The sales page's list: the sales of get_sales_with_items, each searched by
// the cells its row shows.
extern db::ListDescription const sale_list;
// One window of that list, each sale with its items as get_sales_with_items
// reads them, and how many sales match.
Result<SaleWindow> get_sale_window(db::Connection& connection, ListWindow const& window);

// The sale with its customer, items left empty; none when the sale or its
// customer does not exist.
Result<std::optional<SaleDetail>> find_sale_header(db::Connection& connection, std::int64_t sale_id);
// Its items whose lot and food exist, by item id.
Result<std::vector<SaleDetailItem>> get_sale_detail_items(db::Connection& connection, std::int64_t sale_id);

// The foods with an unexpired lot of own production whose number begins
// with L, by name, whatever the stock and status of those lots.
Result<std::vector<SaleableFood>> get_saleable_foods(db::Connection& connection);
// Those lots of one food that hold stock, whatever their status, earliest
// expiry first, then by number.
Result<std::vector<SaleableLot>> get_saleable_lots(db::Connection& connection, std::int64_t food_id);
// One window of those lots whose number contains the search: the active ones
// first, then the others, each earliest expiry first, then by number.
Result<std::vector<SaleableLot>> find_saleable_lots(db::Connection& connection, std::int64_t food_id,
                                                    ListWindow const& window);
// Every channel, active or not, by name.
Result<std::vector<SaleChannel>> get_sale_channels(db::Connection& connection);

} // namespace quorbel::sale_repository
