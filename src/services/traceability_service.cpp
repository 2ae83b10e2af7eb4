/*
 * Traces a food lot through production in either direction and serves lists of lots and suppliers.
 * A trace runs in two stages on one pooled connection: a lineage walk yields the reached ids with
 * their depths, then the lots, and for forward traces their sales, are fetched by id and joined in
 * memory. The walk decides the order of the answer, whatever order the later queries use.
 */
#include "services/traceability_service.hpp"

#include "db/row_reading.hpp"
#include "repositories/lot_lineage_repository.hpp"
#include "repositories/traceability_repository.hpp"
#include "services/service_support.hpp"

#include <algorithm>
#include <unordered_map>

namespace quorbel::traceability_service {

namespace {

using lot_lineage_repository::LineageLot;

// With No, trace_nodes skips the sales query and every node gets an empty list.
enum class WithSales {
    No,
    Yes,
};

using SalesByLot = std::unordered_map<std::int64_t, std::vector<TraceSale>>;

// One query serves the whole trace; a lot without sales simply has no entry in the map.
Result<SalesByLot> sales_by_lot(db::Connection& connection, std::string const& lot_ids)
{
    SalesByLot sales;
    for (auto& row : TRY(traceability_repository::get_lot_sales(connection, lot_ids)))
        sales[row.lot_id].push_back(std::move(row.sale));
    return sales;
}

// A null lot or an absent food name becomes a missing-row error, while an absent supplier only
// becomes an empty name. The sales are moved out of the map, so each lot id may be passed once: a
// second node for it would find them gone.
Result<TraceNode> trace_node(traceability_repository::TracedLotRow const* lot, LineageLot const& reached,
                             std::int64_t root_id, SalesByLot& sales)
{
    if (lot == nullptr || !lot->food_name)
        return std::unexpected(db::missing_row(db::WhenMissing::ReadFails));
    return TraceNode {
        .lot_id = lot->lot_id,
        .lot_number = lot->lot_number,
        .food_name = *lot->food_name,
        .supplier_name = lot->supplier_name.value_or(""),
        .production_date = lot->production_date,
        .expiration_date = lot->expiration_date,
        .depth = reached.depth,
        .is_root = lot->lot_id == root_id,
        .sales = std::move(sales[lot->lot_id]),
        .status_code = lot->status_code,
    };
}

// Turns the lots a lineage walk reached into trace nodes, keeping its order.
Result<std::vector<TraceNode>> trace_nodes(db::Connection& connection, std::vector<LineageLot> const& reached,
                                           WithSales with_sales)
{
    std::vector<std::int64_t> ids;
    std::ranges::transform(reached, std::back_inserter(ids), &LineageLot::lot_id);
    auto const lot_ids = db::id_array(ids);

    // Indexed by id so that the loop below can follow the walk: reached ids 7, 3, 9 give nodes in
    // that order even if the query returns 3, 7, 9.
    std::unordered_map<std::int64_t, traceability_repository::TracedLotRow> lots;
    for (auto& lot : TRY(traceability_repository::get_traced_lots(connection, lot_ids)))
        lots.emplace(lot.lot_id, std::move(lot));
    auto sales = with_sales == WithSales::Yes ? TRY(sales_by_lot(connection, lot_ids)) : SalesByLot();

    std::vector<TraceNode> nodes;
    nodes.reserve(reached.size());
    // The first reached lot is taken as the root, so the walk must list the traced lot first.
    // front() is read only inside the loop, so an empty walk gives an empty trace.
    for (auto const& lot : reached) {
        auto const found = lots.find(lot.lot_id);
        nodes.push_back(
            TRY(trace_node(found == lots.end() ? nullptr : &found->second, lot, reached.front().lot_id, sales)));
    }
    return nodes;
}

} // namespace

Result<std::vector<TraceNode>> trace_forward(db::Pool& pool, std::int64_t lot_id)
{
    auto connection = TRY(pool.acquire());
    auto const reached = TRY(lot_lineage_repository::get_descendant_lots(*connection, lot_id));
    return trace_nodes(*connection, reached, WithSales::Yes);
}

Result<std::vector<TraceNode>> trace_backward(db::Pool& pool, std::int64_t lot_id)
{
    auto connection = TRY(pool.acquire());
    auto const reached = TRY(lot_lineage_repository::get_ancestor_lots(*connection, lot_id));
    return trace_nodes(*connection, reached, WithSales::No);
}

Result<std::vector<SupplierOption>> get_traceable_suppliers(db::Pool& pool)
{
    return service_support::read_pooled(pool, traceability_repository::get_traceable_suppliers);
}

Result<std::vector<TraceLot>> get_supplier_lots(db::Pool& pool, std::int64_t supplier_id)
{
    auto connection = TRY(pool.acquire());
    return traceability_repository::get_supplier_lots(*connection, supplier_id);
}

records::RowStream<TraceLot> get_internal_lots(db::Pool& pool)
{
    return service_support::pooled_rows(pool, traceability_repository::for_each_internal_lot);
}

// The first function goes through every internal lot but keeps only the ids, the second loads the
// records of a given set of ids, and the third tells a record's id. Each read takes its own
// connection and gives it back at its end. The pool is held by reference and must outlive the
// returned rows.
records::WindowedRows<TraceLot> get_internal_lots_by_window(db::Pool& pool)
{
    return records::windowed_by_keys<TraceLot, std::int64_t>(
        [&pool]() -> Result<std::vector<std::int64_t>> {
            auto connection = TRY(pool.acquire());
            std::vector<std::int64_t> lot_ids;
            TRY(traceability_repository::for_each_internal_lot(
                *connection, [&](TraceLot const& lot) { lot_ids.push_back(lot.lot_id); }));
            return lot_ids;
        },
        [&pool](std::vector<std::int64_t> const& lot_ids) -> Result<std::vector<TraceLot>> {
            auto connection = TRY(pool.acquire());
            return traceability_repository::get_internal_lots_of(*connection, lot_ids);
        },
        [](TraceLot const& lot) { return lot.lot_id; });
}

Result<std::vector<TraceLot>> find_supplier_lots(db::Pool& pool, std::int64_t supplier_id, ListWindow const& window)
{
    auto connection = TRY(pool.acquire());
    return traceability_repository::find_supplier_lots(*connection, supplier_id, window);
}

Result<std::vector<TraceLot>> find_internal_lots(db::Pool& pool, ListWindow const& window)
{
    auto connection = TRY(pool.acquire());
    return traceability_repository::find_internal_lots(*connection, window);
}

} // namespace quorbel::traceability_service
