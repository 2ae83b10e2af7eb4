#pragma once

// The best single SQL statement for each long list, as the benchmarks time
// it beside the program's own answer: the same rows in the same order,
// every column the answer carries.
namespace quorbel::bench {

// Every delivered line with its document, lot, food and allergens, the
// delivery's first control, the line's first control result, its typed
// issues and what the delivery brought into stock for the lot.
constexpr char const* kDeliveryListSql
    = "SELECT dd.id, dd.document_number, dd.document_date, dd.sender_id, dd.carrier_id, dd.received_date, dd.notes, "
      "ddi.quantity, l.id, l.supplier_id, l.number, l.production_date, l.expiration_date, l.unit_of_measure_id, "
      "l.temp_detected, l.temp_expected_min, l.temp_expected_max, l.notes, f.id, f.gtin, f.name, "
      "f.default_unit_of_measure_id, f.category_id, f.producer_id, f.country, f.description, f.shelf_life_days, "
      "f.storage_min_temp, f.storage_max_temp, "
      "(SELECT json_group_array(json_array(a.id, a.name, a.category, a.note)) FROM food_allergens fa "
      "JOIN allergens a ON a.id = fa.allergen_id WHERE fa.food_id = f.id), "
      "dc.id, dc.protocol_number, dc.inspector_user_id, dc.inspection_date, dc.notes, "
      "COALESCE(dci.controlled_quantity, 0.0), COALESCE(dci.outcome, 'accepted'), "
      "(SELECT json_group_array(json_array(i.id, i.issue_type_id, i.description, i.rejected_quantity, "
      "i.corrective_action)) FROM delivery_control_issues i WHERE i.delivery_control_id = dc.id "
      "AND i.lot_id = l.id AND i.issue_type_id IS NOT NULL), "
      "(SELECT SUM(im.quantity) FROM inventory_movements im WHERE im.lot_id = l.id AND im.movement_type = 'incoming' "
      "AND im.origin_id = dd.id AND im.origin_kind = 'delivery_document'), ls.code "
      "FROM delivery_documents dd JOIN delivery_document_items ddi ON ddi.delivery_document_id = dd.id "
      "JOIN lots l ON l.id = ddi.lot_id LEFT JOIN lot_status ls ON ls.id = l.status_id "
      "JOIN foods f ON f.id = l.food_id "
      "JOIN delivery_controls dc ON dc.id = (SELECT MIN(c.id) FROM delivery_controls c "
      "WHERE c.delivery_document_id = dd.id) "
      "LEFT JOIN delivery_control_issues dci ON dci.id = (SELECT MIN(i.id) FROM delivery_control_issues i "
      "WHERE i.delivery_control_id = dc.id AND i.lot_id = l.id) "
      "ORDER BY dd.received_date DESC, dd.id DESC, ddi.id";

// Every received lot once per open placement, with its received and
// allocated totals (the placement totals kept by triggers) and its unit of
// first receipt.
constexpr char const* kLotsToAllocateSql
    = "SELECT l.id, l.number, l.expiration_date, l.food_id, l.supplier_id, f.gtin, f.name, "
      "(SELECT im.unit_of_measure_id FROM inventory_movements im WHERE im.lot_id = l.id "
      "AND im.movement_type = 'incoming' ORDER BY im.id LIMIT 1), t.quantity, p.placed, t.quantity - p.placed, "
      "ls.id, ls.quantity, ls.start_date, ls.end_date, su.id, su.code, su.name, "
      "(SELECT GROUP_CONCAT(st.name, ', ') FROM storage_unit_type sut JOIN storage_types st "
      "ON st.id = sut.storage_type WHERE sut.storage_id = su.id), su.min_temperature, su.max_temperature "
      "FROM lot_movement_totals t JOIN lots l ON l.id = t.lot_id JOIN foods f ON f.id = l.food_id "
      "JOIN lot_placement_totals p ON p.lot_id = l.id "
      "LEFT JOIN lot_storage ls ON ls.lot_id = l.id AND ls.end_date IS NULL "
      "LEFT JOIN storage_units su ON su.id = ls.storage_unit_id "
      "WHERE t.movement_type = 'incoming' AND l.lot_type = 'incoming' "
      "ORDER BY l.expiration_date, f.name, l.number, su.name";

// Every sale with its items in one statement, in the list's order.
constexpr char const* kSalesStatement
    = "SELECT s.id, s.customer_id, c.legal_name, s.document_number, s.sale_date, sc.name, si.id, si.lot_id, "
      "l.number, f.name, f.gtin, si.quantity, si.unit_of_measure_id, um.symbol FROM sales s "
      "JOIN companies c ON c.id = s.customer_id LEFT JOIN sale_channels sc ON sc.id = s.sale_channel_id "
      "LEFT JOIN sale_items si ON si.sale_id = s.id LEFT JOIN lots l ON l.id = si.lot_id "
      "LEFT JOIN foods f ON f.id = l.food_id LEFT JOIN units_of_measure um ON um.id = si.unit_of_measure_id "
      "ORDER BY s.sale_date DESC, s.id DESC, si.id";

// The production history, newest first.
constexpr char const* kProductionHistorySql
    = "SELECT pb.id, pb.batch_code, pb.output_lot_id, l.number, pb.production_date, f.id, f.name, f.gtin, "
      "im.quantity, l.expiration_date, um.symbol, pb.notes, pb.created_at FROM production_batches pb "
      "JOIN lots l ON l.id = pb.output_lot_id JOIN foods f ON f.id = l.food_id "
      "LEFT JOIN inventory_movements im ON im.lot_id = l.id AND im.movement_type = 'production_output' "
      "LEFT JOIN units_of_measure um ON um.id = l.unit_of_measure_id ORDER BY pb.created_at DESC, pb.id DESC";

// Every lot made here, by number.
constexpr char const* kInternalLotsSql
    = "SELECT DISTINCT l.id, l.number, f.name, l.production_date, l.expiration_date FROM production_batches pb "
      "JOIN lots l ON l.id = pb.output_lot_id JOIN foods f ON f.id = l.food_id ORDER BY l.number";

// Every quality control with its lots and their issues.
constexpr char const* kQualityControlsSql
    = "SELECT qc.id, qc.protocol_number, qc.inspection_date, qc.inspector_user_id, "
      "u.first_name || ' ' || u.last_name, qc.notes, qcl.id, qcl.lot_id, l.number, f.name, qcl.controlled_quantity, "
      "qcl.accepted_quantity, qcl.outcome, i.id, i.issue_type_id, it.name, i.description, i.affected_quantity, "
      "i.corrective_action FROM quality_controls qc JOIN users u ON u.id = qc.inspector_user_id "
      "LEFT JOIN quality_control_lots qcl ON qcl.quality_control_id = qc.id "
      "LEFT JOIN lots l ON l.id = qcl.lot_id LEFT JOIN foods f ON f.id = l.food_id "
      "LEFT JOIN quality_control_issues i ON i.quality_control_lot_id = qcl.id "
      "LEFT JOIN issue_types it ON it.id = i.issue_type_id "
      "ORDER BY qc.inspection_date DESC, qc.id DESC, qcl.id, i.id";

// The lots made from lot ?1, directly or not, each once at its shortest
// depth, with their number and food.
constexpr char const* kDescendantsSql
    = "WITH RECURSIVE reached(id, depth) AS (SELECT ?1, 0 UNION "
      "SELECT pb.output_lot_id, reached.depth + 1 FROM reached "
      "JOIN production_batch_ingredients pbi ON pbi.source_lot_id = reached.id "
      "JOIN production_batches pb ON pb.id = pbi.production_batch_id UNION "
      "SELECT lc.parent_lot_id, reached.depth + 1 FROM reached JOIN lot_components lc ON lc.component_lot_id = "
      "reached.id) "
      "SELECT l.id, l.number, f.name FROM (SELECT id, MIN(depth) AS depth FROM reached GROUP BY id) shortest "
      "JOIN lots l ON l.id = shortest.id JOIN foods f ON f.id = l.food_id WHERE shortest.id <> ?1 "
      "ORDER BY shortest.depth, l.id";

} // namespace quorbel::bench
