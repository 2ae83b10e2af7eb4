#pragma once

#include "db/pool.hpp"
#include "records/delivery_records.hpp"
#include "records/list_window.hpp"
#include "records/lot_records.hpp"
#include "records/windowed_rows.hpp"

#include <cstdint>
#include <vector>

// Receiving: deliveries taken in, listed, edited, and received lots taken
// back out of them. Every write runs in one transaction on one pooled
// connection and commits whole or leaves nothing behind. Audit rows: the
// inserted delivery document, each created lot, each deleted lot.
namespace quorbel::receiving_delivery_service {

// Records a delivery with its document, control and lines; a delivery whose
// lines are all refused leaves only refused-goods rows (and its foods).
Result<void> receive_delivery(db::Pool& pool, DeliveryDto const& delivery, std::int64_t user_id);
// Every received delivery with its lines, latest received first.
Result<std::vector<DeliveryDto>> list_deliveries(db::Pool& pool);
// One window of the deliveries that match the query's search and filters,
// with how many match in all.
Result<DeliveryWindow> list_delivery_window(db::Pool& pool, DeliveryListQuery const& query, ListWindow const& window);
// The same list as list_deliveries, read a window of deliveries at a time.
records::WindowedRows<DeliveryDto> list_deliveries_by_window(db::Pool& pool);
// Brings the stored delivery that `delivery.document.id` names in line with
// what is sent: lots no longer named leave it, named ones are rewritten,
// lines with `lot_id` 0 are received as new lines.
Result<void> update_delivery(db::Pool& pool, DeliveryDto const& delivery, std::int64_t user_id);
// Takes one received lot out of its delivery.
Result<void> delete_lot_from_delivery(db::Pool& pool, std::int64_t delivery_document_id, std::int64_t lot_id,
                                      std::int64_t user_id);

// Refused goods, newest first.
Result<std::vector<RejectedLot>> list_rejected_lots(db::Pool& pool);
// One window of the refused goods whose texts contain the search, newest
// first, with how many match in all.
Result<RejectedLotWindow> list_rejected_lot_window(db::Pool& pool, RejectedLotQuery const& query,
                                                   ListWindow const& window);
// A missing row is NotFound.
Result<void> delete_rejected_lot(db::Pool& pool, std::int64_t id);

} // namespace quorbel::receiving_delivery_service
