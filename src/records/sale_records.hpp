#pragma once

#include "records/record.hpp"
#include "records/list_window.hpp"
#include "records/lot_records.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorbel {

// One item of a sale as a client sends it.
struct NewSaleItemDto {
    std::int64_t lot_id {};
    double quantity {};
    std::optional<std::int64_t> unit_of_measure_id;
};
QUORBEL_RECORD(NewSaleItemDto, (lot_id, quantity, unit_of_measure_id))

// A sale as a client sends it, to record it or to replace a recorded one.
struct NewSaleDto {
    std::int64_t customer_id {};
    std::optional<std::string> document_number;
    // Stored as sent, unchecked.
    std::string sale_date;
    std::optional<std::string> notes;
    std::optional<std::string> pos_receipt_number;
    std::optional<std::string> service_point;
    std::optional<std::int64_t> sale_channel_id;
    std::vector<NewSaleItemDto> items;
};
QUORBEL_RECORD(NewSaleDto,
               (customer_id, document_number, sale_date, notes, pos_receipt_number, service_point, sale_channel_id,
                items))

struct SaleSummaryItem {
    std::int64_t id {};
    std::int64_t lot_id {};
    std::string lot_number;
    std::string food_name;
    std::string gtin;
    double quantity {};
    std::optional<std::int64_t> unit_of_measure_id;
    std::optional<std::string> um_symbol;
};
QUORBEL_RECORD(SaleSummaryItem, (id, lot_id, lot_number, food_name, gtin, quantity, unit_of_measure_id, um_symbol))

// One sale of the list, with its items in the order they were written.
struct SaleSummary {
    std::int64_t id {};
    std::int64_t customer_id {};
    std::string customer_name;
    std::optional<std::string> document_number;
    std::string sale_date;
    std::optional<std::string> sale_channel_name;
    std::vector<SaleSummaryItem> items;
};
QUORBEL_RECORD(SaleSummary, (id, customer_id, customer_name, document_number, sale_date, sale_channel_name, items))

// How the sales are asked for: a window (see list_window.hpp).
struct SaleListQuery {
    std::optional<std::int64_t> offset;
    std::optional<std::int64_t> limit;
    std::optional<std::string> search;
};
QUORBEL_RECORD(SaleListQuery, (offset, limit, search))

// One window of sales, newest first, with the count of the matching sales.
struct SaleWindow : WindowCount {
    std::vector<SaleSummary> rows;
};
QUORBEL_RECORD(SaleWindow, (rows, total))

struct SaleDetailItem {
    std::int64_t id {};
    std::int64_t food_id {};
    std::int64_t lot_id {};
    std::string lot_number;
    std::string food_name;
    std::string gtin;
    double quantity {};
    std::optional<std::int64_t> unit_of_measure_id;
    // "" when the item has no unit, unlike the list's item.
    std::string um_symbol;
};
QUORBEL_RECORD(SaleDetailItem,
               (id, food_id, lot_id, lot_number, food_name, gtin, quantity, unit_of_measure_id, um_symbol))

// One sale as the form loads it for editing.
struct SaleDetail {
    std::int64_t id {};
    std::int64_t customer_id {};
    std::string customer_name;
    std::optional<std::string> document_number;
    std::string sale_date;
    // As stored, even when no channel has that id.
    std::optional<std::int64_t> sale_channel_id;
    std::optional<std::string> sale_channel_name;
    std::vector<SaleDetailItem> items;
};
QUORBEL_RECORD(SaleDetail,
               (id, customer_id, customer_name, document_number, sale_date, sale_channel_id, sale_channel_name, items))

struct SaleChannel {
    std::int64_t id {};
    std::string code;
    std::string name;
    std::optional<std::string> description;
    // 1 or 0 as stored; nothing filters on it.
    std::int64_t active {};
    std::int64_t sort_order {};
};
QUORBEL_RECORD(SaleChannel, (id, code, name, description, active, sort_order))

// A food with at least one unexpired finished lot of own production.
struct SaleableFood {
    std::int64_t food_id {};
    std::string gtin;
    std::string name;
    std::int64_t default_unit_of_measure_id {};
    std::optional<std::string> um_symbol;
};
QUORBEL_RECORD(SaleableFood, (food_id, gtin, name, default_unit_of_measure_id, um_symbol))

// The query of GET /api/saleable-lots: the food, and the keys of a pick list.
struct SaleableLotsQuery {
    std::int64_t food_id {};
    std::optional<std::int64_t> offset;
    std::optional<std::int64_t> limit;
    std::optional<std::string> search;
};
QUORBEL_RECORD(SaleableLotsQuery, (food_id, offset, limit, search))

// Their JSON is read and written by code compiled once, in sale_records.cpp.
#define QUORBEL_SALE_RECORDS                                                                                           \
    NewSaleItemDto, NewSaleDto, SaleSummaryItem, SaleSummary, SaleListQuery, SaleWindow, SaleDetailItem, SaleDetail,   \
        SaleChannel, SaleableFood, SaleableLotsQuery
QUORBEL_JSON_COMPILED_ELSEWHERE(QUORBEL_SALE_RECORDS)

} // namespace quorbel
