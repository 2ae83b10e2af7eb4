#include "repositories/traceability_repository.hpp"

#include "db/closest_first.hpp"
#include "db/row_reading.hpp"

#include <array>

namespace quorbel::traceability_repository {

namespace {

constexpr char const* kTraceLotColumns = "l.id AS lot_id, l.number AS lot_number, f.name AS food_name, "
                                         "l.production_date, l.expiration_date ";

// A pick list's suggestion shows the lot's number alone, which is all its
// search looks at. While searching, the lot numbered as typed, in any case
// (?2), comes first and those whose number begins with it (the pattern ?3)
// next, so that a number typed in full is always among the suggestions;
// then the newest first.
constexpr std::array kLotPickColumns {
    db::ListColumn { .heading = "num-lotto", .kind = db::CellKind::text, .source = "l.number" },
};

constexpr char const* kNewestFirst = "l.id DESC";

db::ListDescription lots_offered(std::string_view filters, int next_parameter)
{
    return {
        .record = kTraceLotColumns,
        .from = "FROM lots l JOIN foods f ON f.id = l.food_id",
        .columns = kLotPickColumns,
        .filters = filters,
        .order = "ORDER BY CASE WHEN l.number LIKE ?2 ESCAPE '\\' THEN 0 WHEN l.number LIKE ?3 ESCAPE '\\' THEN 1 "
                 "ELSE 2 END, l.id DESC",
        .next_parameter = next_parameter,
    };
}

// A batch's output lot is searched by its number as kept, and listed with
// its food: a lot numbered anew or of another food, a food that comes or
// goes, or a batch that puts out another lot, changes what is kept.
constexpr std::array kInternalLotNumbers {
    db::KeptSource { .table = "lots", .rows = "SELECT {row}.id", .columns = "id, number, food_id" },
    db::KeptSource { .table = "foods", .rows = "SELECT id FROM lots WHERE food_id = {row}.id", .columns = "id" },
    db::KeptSource { .table = "production_batches", .rows = "SELECT {row}.output_lot_id", .columns = "output_lot_id" },
};

db::ListDescription internal_lots_offered()
{
    auto list = lots_offered("1", 4);
    // Asked of each lot, so that a write's few lots are not tested against
    // every batch's.
    list.fixed_filters = "EXISTS (SELECT 1 FROM production_batches pb WHERE pb.output_lot_id = l.id)";
    list.index = {
        .name = "list_search_internal_lots", .id = "l.id", .sources = kInternalLotNumbers, .lines_marked = true
    };
    return list;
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

// A supplier's incoming lots, the supplier bound as ?4.
db::ListDescription const supplier_lot_picks = lots_offered("l.supplier_id = ?4 AND l.lot_type = 'incoming'", 5);

// The lots that a production batch put out.
db::ListDescription const internal_lot_picks = internal_lots_offered();

// A supplier's lots are few beside all the lots: their numbers are read
// through the supplier's own, as they are.
Result<std::vector<TraceLot>> find_supplier_lots(db::Connection& connection, std::int64_t supplier_id,
                                                 ListWindow const& window)
{
    static db::ClosestFirst const suggestions(supplier_lot_picks, kNewestFirst);
    return db::read_suggestions<TraceLot>(connection, suggestions, window, supplier_id);
}

Result<std::vector<TraceLot>> find_internal_lots(db::Connection& connection, ListWindow const& window)
{
    static db::ClosestFirst const suggestions(internal_lot_picks, kNewestFirst);
    return db::read_suggestions<TraceLot>(connection, suggestions, window);
}

} // namespace quorbel::traceability_repository
