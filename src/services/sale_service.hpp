#pragma once

#include "db/pool.hpp"
#include "records/list_window.hpp"
#include "records/sale_records.hpp"
#include "records/windowed_rows.hpp"

#include <cstdint>
#include <string>
#include <vector>

// Sales of lots of own production to customers. Recording or editing a sale
// writes its items and one "sale" stock movement per item, after every item
// passed the item check; a failure leaves nothing of the request behind.
// Every change writes its "sales" audit row in the same transaction.
namespace quorbel::sale_service {

// Answer their confirmation texts.
Result<std::string> create_sale(db::Pool& pool, NewSaleDto const& sale, std::int64_t user_id);
// Replaces the header and the whole item list; the old items' quantities are
// given back to their lots before the new list is checked.
Result<std::string> update_sale(db::Pool& pool, std::int64_t sale_id, NewSaleDto const& sale, std::int64_t user_id);
// Always allowed: the lots get their sold quantities back.
Result<std::string> delete_sale(db::Pool& pool, std::int64_t sale_id, std::int64_t user_id);

// The item check, on the caller's open transaction; it only reads. Each lot
// must be active, of own production, a finished product ("L..."), not expired
// before today, and hold at least what the items of the list take from it
// together. The first failing item is refused with its message.
Result<void> validate_sale_items(db::Connection& transaction, std::vector<NewSaleItemDto> const& items);

// Newest sale date first, each sale with its items.
Result<std::vector<SaleSummary>> get_sales(db::Pool& pool);
// The same list, read a window of sales at a time.
records::WindowedRows<SaleSummary> get_sales_by_window(db::Pool& pool);
// One window of the sales whose texts contain the search, newest first, with
// how many match.
Result<SaleWindow> get_sale_window(db::Pool& pool, SaleListQuery const& query, ListWindow const& window);
// NotFound when there is no such sale.
Result<SaleDetail> get_sale_by_id(db::Pool& pool, std::int64_t sale_id);

Result<std::vector<SaleableFood>> get_saleable_foods(db::Pool& pool);
Result<std::vector<SaleableLot>> get_saleable_lots(db::Pool& pool, std::int64_t food_id);
// One window of them whose number contains the search, those that may be sold
// first, each earliest expiry first.
Result<std::vector<SaleableLot>> find_saleable_lots(db::Pool& pool, std::int64_t food_id, ListWindow const& window);
Result<std::vector<SaleChannel>> get_sale_channels(db::Pool& pool);

} // namespace quorbel::sale_service
