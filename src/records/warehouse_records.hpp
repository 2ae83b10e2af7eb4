#pragma once

#include "records/record.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorbel {

// The stock of one purchased food over all its incoming lots. Quantities are
// summed as stored, without converting units of measure.
struct WarehouseSituationRow {
    std::int64_t food_id {};
    std::string gtin;
    std::string food_name;
    std::int64_t producer_id {};
    std::string producer_name;
    double quantity_in {};
    double quantity_out {};
    double quantity_available {};
};
QUORBEL_RECORD(WarehouseSituationRow,
               (food_id, gtin, food_name, producer_id, producer_name, quantity_in, quantity_out, quantity_available))

// One stock movement of an incoming lot; the quantity is unsigned, its
// direction follows from the type.
struct WarehouseMovementRow {
    std::int64_t lot_id {};
    std::string lot_number;
    std::int64_t supplier_id {};
    std::string supplier_name;
    std::string movement_type;
    double quantity {};
    std::string movement_date;
};
QUORBEL_RECORD(WarehouseMovementRow,
               (lot_id, lot_number, supplier_id, supplier_name, movement_type, quantity, movement_date))

// The query of GET /api/warehouse/detail.
// How the summary is asked for: without a supplier, every food; with one,
// the foods that have a bought lot from a company of exactly that name. With
// a `limit`, one window of the foods by name, of those whose barcode, name or
// producer contain `search` and whose producer is exactly `producer` when
// one is given.
struct WarehouseSituationQuery {
    std::optional<std::string> supplier;
    std::optional<std::int64_t> offset;
    std::optional<std::int64_t> limit;
    std::optional<std::string> search;
    std::optional<std::string> producer;
};
QUORBEL_RECORD(WarehouseSituationQuery, (supplier, offset, limit, search, producer))

// Without a `limit`, the summary still keeps to the supplier asked for.
inline constexpr std::array<std::string_view, 1> kWholeWarehouseFilters { "supplier" };
constexpr std::span<std::string_view const> filters_of_whole_list(WarehouseSituationQuery const*)
{
    return kWholeWarehouseFilters;
}

// `total` counts every matching food.
struct WarehouseSituationWindow {
    std::vector<WarehouseSituationRow> rows;
    std::int64_t total {};
};
QUORBEL_RECORD(WarehouseSituationWindow, (rows, total))

struct WarehouseDetailQuery {
    std::string gtin;
};
QUORBEL_RECORD(WarehouseDetailQuery, (gtin))

// Their JSON is read and written by code compiled once, in warehouse_records.cpp.
#define QUORBEL_WAREHOUSE_RECORDS                                                                                      \
    WarehouseSituationRow, WarehouseMovementRow, WarehouseSituationQuery, WarehouseSituationWindow, WarehouseDetailQuery
QUORBEL_JSON_COMPILED_ELSEWHERE(QUORBEL_WAREHOUSE_RECORDS)

} // namespace quorbel
