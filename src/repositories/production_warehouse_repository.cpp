/*
 * Reads the stock of lots of type 'internal' at three depths: totals per food, the lots of one
 * food, and the movements of one lot. The first two derive balances from lot_movement_totals with
 * inventory_repository::signed_quantity_sql, so a change to that sign rule moves both figures
 * together. The third reads inventory_movements row by row and returns each quantity as stored,
 * with no sign applied.
 */
#include "repositories/production_warehouse_repository.hpp"

#include "db/row_reading.hpp"
#include "repositories/inventory_repository.hpp"

namespace quorbel::production_warehouse_repository {

Result<std::vector<ProductionWarehouseItem>> get_production_warehouse(db::Connection& connection)
{
    // The inner step gives one balance per internal lot, 0.0 for a lot without movements, and the
    // outer one groups the lots by food. Empty lots still count, but only a positive balance can
    // set the next expiry: balances 5 (expiring 2026-05-01) and 0 (expiring 2026-03-01) give
    // lots_count 2, total 5 and next expiry 2026-05-01. MIN skips the NULLs, so the expiry is NULL
    // when no stocked lot has a date.
    static std::string const sql = "WITH lot_stock AS (SELECT l.id, l.food_id, l.expiration_date, CAST(COALESCE(SUM("
        + inventory_repository::signed_quantity_sql("t.movement_type", "t.quantity")
        + "), 0.0) AS REAL) AS balance FROM lots l LEFT JOIN lot_movement_totals t ON t.lot_id = l.id "
          "WHERE l.lot_type = 'internal' GROUP BY l.id) "
          "SELECT f.id AS food_id, f.gtin, f.name AS food_name, f.default_unit_of_measure_id AS unit_of_measure_id, "
          "um.symbol AS um_symbol, fc.name AS food_category, COUNT(*) AS lots_count, "
          "CAST(COALESCE(SUM(s.balance), 0.0) AS REAL) AS total_quantity, "
          "MIN(CASE WHEN s.balance > 0 THEN NULLIF(s.expiration_date, '') END) AS next_expiration "
          "FROM lot_stock s JOIN foods f ON f.id = s.food_id "
          "LEFT JOIN units_of_measure um ON um.id = f.default_unit_of_measure_id "
          "LEFT JOIN food_categories fc ON fc.id = f.category_id "
          "GROUP BY f.id ORDER BY f.name";
    return connection.query<ProductionWarehouseItem>(sql, db::read<ProductionWarehouseItem>);
}

Result<std::vector<ProductionWarehouseLot>> get_production_warehouse_lots(db::Connection& connection,
                                                                          std::int64_t food_id)
{
    // The balance is rounded to two decimals here, while the totals per food are not. In the
    // order, the IS NULL test is 0 for a dated lot and 1 for one with a NULL or empty date;
    // without it SQLite would sort the undated lots first. A lot counts as recalled as soon as one
    // recall_lots row names it.
    static std::string const sql = "SELECT l.id AS lot_id, l.number AS lot_number, l.expiration_date, "
                                   "CAST(ROUND(COALESCE((SELECT SUM("
        + inventory_repository::signed_quantity_sql("t.movement_type", "t.quantity")
        + ") FROM lot_movement_totals t WHERE t.lot_id = l.id), 0.0), 2) AS REAL) AS available, "
          "um.symbol AS um_symbol, "
          "CAST(EXISTS (SELECT 1 FROM recall_lots rl WHERE rl.lot_id = l.id) AS INTEGER) AS recalled, "
          "l.status_id, ls.code AS status_code "
          "FROM lots l "
          "LEFT JOIN units_of_measure um ON um.id = l.unit_of_measure_id "
          "LEFT JOIN lot_status ls ON ls.id = l.status_id "
          "WHERE l.food_id = ? AND l.lot_type = 'internal' "
          "ORDER BY NULLIF(l.expiration_date, '') IS NULL, l.expiration_date ASC, l.number ASC";
    return connection.query<ProductionWarehouseLot>(sql, db::read<ProductionWarehouseLot>, food_id);
}

// The joins go by origin_kind but the label by movement_type, so both must agree: a 'sale'
// movement with another origin kind gets an empty label. The joins are outer ones, so a movement
// without an origin is still listed, and the id orders movements of the same date.
Result<std::vector<LotMovement>> get_production_lot_movements(db::Connection& connection, std::int64_t lot_id)
{
    // Origin ids of different tables overlap, so each origin is joined by its
    // kind: a waste movement names its control through the controlled-lot
    // row, or its recall, never whatever control shares the number.
    return connection.query<LotMovement>(R"(
        SELECT im.id, im.lot_id, im.movement_type, im.quantity, im.movement_date, im.notes, um.symbol AS um_symbol,
               CASE
                   WHEN im.movement_type IN ('production_output', 'production_input') THEN COALESCE(pb.batch_code, '')
                   WHEN im.movement_type = 'sale' THEN COALESCE(s.document_number, '')
                   WHEN im.movement_type = 'waste' THEN COALESCE(qc.protocol_number, r.recall_code, '')
                   ELSE ''
               END AS origin_label
        FROM inventory_movements im
        LEFT JOIN units_of_measure um ON um.id = im.unit_of_measure_id
        LEFT JOIN production_batches pb ON pb.id = im.origin_id AND im.origin_kind = 'production_batch'
        LEFT JOIN sales s ON s.id = im.origin_id AND im.origin_kind = 'sale'
        LEFT JOIN quality_control_lots qcl ON qcl.id = im.origin_id AND im.origin_kind = 'quality_control_lot'
        LEFT JOIN quality_controls qc ON qc.id = qcl.quality_control_id
        LEFT JOIN recalls r ON r.id = im.origin_id AND im.origin_kind = 'recall'
        WHERE im.lot_id = ?
        ORDER BY im.movement_date ASC, im.id ASC)",
                                         db::read<LotMovement>, lot_id);
}

} // namespace quorbel::production_warehouse_repository
