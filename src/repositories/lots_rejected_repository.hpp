#pragma once

#include "db/list_description.hpp"
#include "db/list_window_read.hpp"
#include "db/sqlite_connection.hpp"
#include "db/write_transaction.hpp"
#include "records/list_window.hpp"
#include "records/lot_records.hpp"

#include <cstdint>
#include <vector>

// Goods refused at receiving. Rows are written by receiving and deleted by
// editing a delivery, by removing a received lot and on request; never
// updated, never journalled in the audit log.
namespace quorbel::lots_rejected_repository {

// The rejected lots tab: its cells, its search and its order, newest first.
extern db::ListDescription const rejected_lot_list;

// Answers the new row's id; `created_at` is filled by the table.
Result<std::int64_t> insert(db::WriteTransaction& transaction, NewRejectedLot const& rejected);
// The rows of one delivery document, oldest first.
Result<std::vector<RejectedLot>> get_by_delivery_document(db::Connection& connection,
                                                          std::int64_t delivery_document_id);
// Every row, newest first.
Result<std::vector<RejectedLot>> get_all(db::Connection& connection);
// One window of the rows whose texts contain the search, newest first, and
// how many rows match in all.
using RejectedLotWindowRows = db::WindowRead<std::vector<RejectedLot>>;
Result<RejectedLotWindowRows> get_window(db::Connection& connection, ListWindow const& window);
// Answers how many rows went (0 or 1).
Result<int> delete_by_id(db::WriteTransaction& transaction, std::int64_t id);

} // namespace quorbel::lots_rejected_repository
