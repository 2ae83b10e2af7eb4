#pragma once

#include "db/list_description.hpp"
#include "db/sqlite_connection.hpp"
#include "records/list_window.hpp"
#include "records/row_stream.hpp"
#include "records/traceability_records.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The reads of the trace and of its pick lists. A trace reads the lots it
// reached as one set (a JSON array of ids, see lot_lineage_repository), so
// its cost does not grow by a round of statements per lot.
namespace quorbel::traceability_repository {

// What a trace shows of one lot; a food or supplier that no row matches
// comes out as none.
struct TracedLotRow {
    std::int64_t lot_id {};
    std::string lot_number;
    std::optional<std::string> food_name;
    std::optional<std::string> supplier_name;
    std::optional<std::string> production_date;
    std::optional<std::string> expiration_date;
    std::optional<std::string> status_code;
};
QUORBEL_RECORD(TracedLotRow,
               (lot_id, lot_number, food_name, supplier_name, production_date, expiration_date, status_code))

struct LotSaleRow {
    std::int64_t lot_id {};
    TraceSale sale;
};
QUORBEL_RECORD(LotSaleRow, (lot_id, sale))

// The lots of `lot_ids` that exist, in no particular order.
Result<std::vector<TracedLotRow>> get_traced_lots(db::Connection& connection, std::string const& lot_ids);
// One row per sale item of those lots; each lot's rows newest sale date
// first, then the higher sale id first.
Result<std::vector<LotSaleRow>> get_lot_sales(db::Connection& connection, std::string const& lot_ids);
inline constexpr char const* kLotSales
    = "SELECT si.lot_id, c.legal_name AS customer_name, s.document_number, s.sale_date, si.quantity "
      "FROM json_each(?) ids JOIN sale_items si ON si.lot_id = ids.value "
      "JOIN sales s ON s.id = si.sale_id "
      "LEFT JOIN companies c ON c.id = s.customer_id "
      "ORDER BY si.lot_id, s.sale_date DESC, s.id DESC, si.id";

// The companies that supplied at least one incoming lot, by legal name.
Result<std::vector<SupplierOption>> get_traceable_suppliers(db::Connection& connection);
// The incoming lots of one supplier, of any status, by number.
Result<std::vector<TraceLot>> get_supplier_lots(db::Connection& connection, std::int64_t supplier_id);
// The lots that at least one production batch put out, each once, by number.
Result<void> for_each_internal_lot(db::Connection& connection, records::RowVisitor<TraceLot> const& visit);
// The same of these lots only, in no order.
Result<std::vector<TraceLot>> get_internal_lots_of(db::Connection& connection,
                                                   std::vector<std::int64_t> const& lot_ids);

// The same lists as suggestions: the window's lots whose number contains
// its search, newest first; while searching, the lot numbered as typed, in
// any case, comes first and those whose number begins with it next, so a
// number typed in full is always among the suggestions.
// Their cells, search and order.
extern db::ListDescription const supplier_lot_picks;
extern db::ListDescription const internal_lot_picks;
Result<std::vector<TraceLot>> find_supplier_lots(db::Connection& connection, std::int64_t supplier_id,
                                                 ListWindow const& window);
Result<std::vector<TraceLot>> find_internal_lots(db::Connection& connection, ListWindow const& window);

} // namespace quorbel::traceability_repository
