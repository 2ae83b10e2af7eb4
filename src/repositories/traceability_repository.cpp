#include "repositories/traceability_repository.hpp"

#include "db/row_reading.hpp"

namespace quorbel::traceability_repository {

namespace {

constexpr char const* kTraceLotColumns = "l.id AS lot_id, l.number AS lot_number, f.name AS food_name, "
                                         "l.production_date, l.expiration_date ";

// Suggestions: ?1 the number's pattern (NULL for every lot), ?2 the typed
// text, ?3 the pattern of numbers that begin with it, ?4 and ?5 the window.
std::string const kSuggestedLots = std::string("SELECT ") + kTraceLotColumns
    + "FROM lots l JOIN foods f ON f.id = l.food_id "
      "WHERE (?1 IS NULL OR l.number LIKE ?1 ESCAPE '\\') ";

std::string suggestion_order(ListWindow const& window)
{
    if (window.search.empty())
        return "ORDER BY l.id DESC LIMIT ?4 OFFSET ?5";
    return "ORDER BY CASE WHEN l.number = ?2 THEN 0 WHEN l.number LIKE ?3 ESCAPE '\\' THEN 1 ELSE 2 END, l.id DESC "
           "LIMIT ?4 OFFSET ?5";
}

template <class... Args>
Result<std::vector<TraceLot>> suggested_lots(db::Connection& connection, std::string_view filter,
                                             ListWindow const& window, Args const&... args)
{
    return connection.query<TraceLot>(kSuggestedLots + std::string(filter) + suggestion_order(window),
                                      db::read<TraceLot>, window.search_pattern(), window.search,
                                      starts_with_pattern(window.search), window.limit, window.offset, args...);
}

} // namespace

Result<std::vector<TracedLotRow>> get_traced_lots(db::Connection& connection, std::string const& lot_ids)
{
    return connection.query<TracedLotRow>(
        "SELECT l.id AS lot_id, l.number AS lot_number, f.name AS food_name, c.legal_name AS supplier_name, "
        "l.production_date, l.expiration_date, ls.code AS status_code "
        "FROM json_each(?) ids JOIN lots l ON l.id = ids.value "
        "LEFT JOIN foods f ON f.id = l.food_id "
        "LEFT JOIN companies c ON c.id = l.supplier_id "
        "LEFT JOIN lot_status ls ON ls.id = l.status_id",
        db::read<TracedLotRow>, lot_ids);
}

Result<std::vector<LotSaleRow>> get_lot_sales(db::Connection& connection, std::string const& lot_ids)
{
    return connection.query<LotSaleRow>(kLotSales, db::read<LotSaleRow>, lot_ids);
}

Result<std::vector<SupplierOption>> get_traceable_suppliers(db::Connection& connection)
{
    return connection.query<SupplierOption>(
        "SELECT DISTINCT c.id AS id, c.legal_name AS name FROM lots l "
        "JOIN companies c ON c.id = l.supplier_id WHERE l.lot_type = 'incoming' ORDER BY c.legal_name",
        db::read<SupplierOption>);
}

Result<std::vector<TraceLot>> get_supplier_lots(db::Connection& connection, std::int64_t supplier_id)
{
    return connection.query<TraceLot>(std::string("SELECT ") + kTraceLotColumns
                                          + "FROM lots l JOIN foods f ON f.id = l.food_id "
                                            "WHERE l.supplier_id = ? AND l.lot_type = 'incoming' ORDER BY l.number",
                                      db::read<TraceLot>, supplier_id);
}

namespace {

constexpr char const* kInternalLots = "FROM production_batches pb JOIN lots l ON l.id = pb.output_lot_id "
                                      "JOIN foods f ON f.id = l.food_id ";

} // namespace

Result<void> for_each_internal_lot(db::Connection& connection, records::RowVisitor<TraceLot> const& visit)
{
    static std::string const sql = std::string("SELECT DISTINCT ") + kTraceLotColumns + kInternalLots
        + "ORDER BY l.number";
    return connection.for_each_row(sql, [&](db::Row const& row) { visit(db::read<TraceLot>(row)); });
}

Result<std::vector<TraceLot>> get_internal_lots_of(db::Connection& connection, std::vector<std::int64_t> const& lot_ids)
{
    static std::string const sql = std::string("SELECT DISTINCT ") + kTraceLotColumns + kInternalLots
        + "WHERE l.id IN (SELECT value FROM json_each(?))";
    return connection.query<TraceLot>(sql, db::read<TraceLot>, db::id_array(lot_ids));
}

Result<std::vector<TraceLot>> find_supplier_lots(db::Connection& connection, std::int64_t supplier_id,
                                                 ListWindow const& window)
{
    return suggested_lots(connection, "AND l.supplier_id = ?6 AND l.lot_type = 'incoming' ", window, supplier_id);
}

Result<std::vector<TraceLot>> find_internal_lots(db::Connection& connection, ListWindow const& window)
{
    // Probed lot by lot, newest first: the first suggestions need not wait
    // for every batch's output to be gathered.
    return suggested_lots(connection, "AND EXISTS (SELECT 1 FROM production_batches pb WHERE pb.output_lot_id = l.id) ",
                          window);
}

} // namespace quorbel::traceability_repository
