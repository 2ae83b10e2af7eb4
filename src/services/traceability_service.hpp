#pragma once

#include "db/pool.hpp"
#include "records/list_window.hpp"
#include "records/row_stream.hpp"
#include "records/windowed_rows.hpp"
#include "records/traceability_records.hpp"

#include <cstdint>
#include <vector>

// Where a lot went and what it was made of, read without a transaction. A
// trace lists the traced lot first (depth 0, the only root), then every lot
// it reached, each once at its shortest depth, ordered by depth and then id.
// A reached id that names no lot, or a lot whose food is missing, fails the
// whole trace as a database error.
namespace quorbel::traceability_service {

// The lots made from the lot, each with its sales.
Result<std::vector<TraceNode>> trace_forward(db::Pool& pool, std::int64_t lot_id);
// The lots it was made of; their sales are always empty.
Result<std::vector<TraceNode>> trace_backward(db::Pool& pool, std::int64_t lot_id);

Result<std::vector<SupplierOption>> get_traceable_suppliers(db::Pool& pool);
Result<std::vector<TraceLot>> get_supplier_lots(db::Pool& pool, std::int64_t supplier_id);
records::RowStream<TraceLot> get_internal_lots(db::Pool& pool);
// The same list, read a window of lots at a time.
records::WindowedRows<TraceLot> get_internal_lots_by_window(db::Pool& pool);
// The two lot lists as suggestions while the user types (see
// traceability_repository::find_internal_lots).
Result<std::vector<TraceLot>> find_supplier_lots(db::Pool& pool, std::int64_t supplier_id, ListWindow const& window);
Result<std::vector<TraceLot>> find_internal_lots(db::Pool& pool, ListWindow const& window);

} // namespace quorbel::traceability_service
