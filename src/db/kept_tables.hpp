#pragma once

#include <array>
#include <string_view>

namespace quorbel::db {

// The tables the schema keeps by itself. Each is rewritten by triggers in the
// same transaction as the write that changes what it is made from, so a
// service that inserts a stock movement also changes a lot's totals, its
// stock, its storage placement, its group and the warehouse totals, without
// naming any of them. This is the one place that says which write moves
// which kept table; a test holds it equal to the triggers of the schema.
//
// Chains: a stock movement moves `lot_movement_totals`, whose triggers move
// `warehouse_lot_totals`, whose triggers move `warehouse_food_totals`; it also
// moves `lot_placement_totals`, whose triggers move `lot_groups`.
struct KeepingTrigger {
    // The table the trigger keeps.
    std::string_view kept;
    std::string_view trigger;
    // The table whose insert, update or delete (the trigger's name says
    // which) fires it.
    std::string_view on;
};

inline constexpr std::array kKeepingTriggers = std::to_array<KeepingTrigger>({
    // Per lot and movement type, the summed quantity and number of its
    // movements: whole-ledger sums read these instead of every movement.
    { "lot_movement_totals", "inventory_movements_total_after_insert", "inventory_movements" },
    { "lot_movement_totals", "inventory_movements_total_after_delete", "inventory_movements" },
    { "lot_movement_totals", "inventory_movements_total_after_update", "inventory_movements" },
    // Per lot, its stock and its food's category, for the lots in stock and
    // the stock by category.
    { "lot_stock", "inventory_movements_total_after_insert", "inventory_movements" },
    { "lot_stock", "inventory_movements_total_after_delete", "inventory_movements" },
    { "lot_stock", "inventory_movements_total_after_update", "inventory_movements" },
    { "lot_stock", "foods_stock_category_after_update", "foods" },
    { "lot_stock", "lots_stock_category_after_update", "lots" },
    // Per lot, what it received and what of it is placed in storage now, for
    // the lots awaiting storage.
    { "lot_placement_totals", "inventory_movements_total_after_insert", "inventory_movements" },
    { "lot_placement_totals", "inventory_movements_total_after_delete", "inventory_movements" },
    { "lot_placement_totals", "inventory_movements_total_after_update", "inventory_movements" },
    { "lot_placement_totals", "lot_storage_placed_after_insert", "lot_storage" },
    { "lot_placement_totals", "lot_storage_placed_after_delete", "lot_storage" },
    { "lot_placement_totals", "lot_storage_placed_after_update", "lot_storage" },
    { "lot_placement_totals", "lots_placement_type_after_update", "lots" },
    // The lots of one food, supplier and number as one row, with their
    // earliest expiry and what they received, for the lot lists.
    { "lot_groups", "lot_placement_totals_group_after_insert", "lot_placement_totals" },
    { "lot_groups", "lot_placement_totals_group_after_delete", "lot_placement_totals" },
    { "lot_groups", "lot_placement_totals_group_after_update", "lot_placement_totals" },
    { "lot_groups", "lots_group_after_update", "lots" },
    { "lot_groups", "lots_group_after_delete", "lots" },
    { "lot_groups", "foods_group_after_update", "foods" },
    // Per food and lot, what came in, went out and is available, and the same
    // per food: the warehouse lists.
    { "warehouse_lot_totals", "lot_movement_totals_warehouse_after_insert", "lot_movement_totals" },
    { "warehouse_lot_totals", "lot_movement_totals_warehouse_after_delete", "lot_movement_totals" },
    { "warehouse_lot_totals", "lot_movement_totals_warehouse_after_update", "lot_movement_totals" },
    { "warehouse_lot_totals", "lots_warehouse_after_update", "lots" },
    { "warehouse_lot_totals", "lots_warehouse_after_delete", "lots" },
    { "warehouse_food_totals", "warehouse_lot_totals_food_after_insert", "warehouse_lot_totals" },
    { "warehouse_food_totals", "warehouse_lot_totals_food_after_delete", "warehouse_lot_totals" },
    { "warehouse_food_totals", "warehouse_lot_totals_food_after_update", "warehouse_lot_totals" },
    // Per not-accepted quality-control lot, what its list shows and searches.
    { "quality_control_refused_lots", "quality_control_refused_lots_after_insert", "quality_control_lots" },
    { "quality_control_refused_lots", "quality_control_refused_lots_after_delete", "quality_control_lots" },
    { "quality_control_refused_lots", "quality_control_refused_lots_after_update", "quality_control_lots" },
    { "quality_control_refused_lots", "quality_control_refused_lots_lot_after_insert", "lots" },
    { "quality_control_refused_lots", "quality_control_refused_lots_lot_after_delete", "lots" },
    { "quality_control_refused_lots", "quality_control_refused_lots_lot_after_update", "lots" },
    { "quality_control_refused_lots", "quality_control_refused_lots_food_after_insert", "foods" },
    { "quality_control_refused_lots", "quality_control_refused_lots_food_after_delete", "foods" },
    { "quality_control_refused_lots", "quality_control_refused_lots_food_after_update", "foods" },
});

} // namespace quorbel::db
