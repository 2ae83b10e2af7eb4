#pragma once

#include "records/record.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorbel {

// The body of the two trace routes.
struct TraceLotParams {
    std::int64_t lot_id {};
};
QUORBEL_RECORD(TraceLotParams, (lot_id))

// A lot pick list's query: without `limit` the whole list; with it the
// lots whose number contains `search`, at most `limit` of them, to suggest
// while the user types.
struct LotPickQuery {
    std::optional<std::int64_t> offset;
    std::optional<std::int64_t> limit;
    std::optional<std::string> search;
};
QUORBEL_RECORD(LotPickQuery, (offset, limit, search))

// The query of GET /api/traceability/supplier-lots: the supplier, and the
// keys of a pick list.
struct SupplierLotsQuery {
    std::int64_t supplier_id {};
    std::optional<std::int64_t> offset;
    std::optional<std::int64_t> limit;
    std::optional<std::string> search;
};
QUORBEL_RECORD(SupplierLotsQuery, (supplier_id, offset, limit, search))

// One sale item of a traced lot.
struct TraceSale {
    std::optional<std::string> customer_name;
    std::optional<std::string> document_number;
    std::optional<std::string> sale_date;
    double quantity {};
};
QUORBEL_RECORD(TraceSale, (customer_name, document_number, sale_date, quantity))

// One lot of a trace: a flat list entry that carries its distance from the
// traced lot but no link to the lot it was reached from.
struct TraceNode {
    std::int64_t lot_id {};
    std::string lot_number;
    std::string food_name;
    std::string supplier_name;
    std::optional<std::string> production_date;
    std::optional<std::string> expiration_date;
    std::int64_t depth {};
    bool is_root {};
    std::vector<TraceSale> sales;
    std::optional<std::string> status_code;
};
QUORBEL_RECORD(TraceNode,
               (lot_id, lot_number, food_name, supplier_name, production_date, expiration_date, depth, is_root, sales,
                status_code))

// One entry of the lot pick lists.
struct TraceLot {
    std::int64_t lot_id {};
    std::string lot_number;
    std::string food_name;
    std::optional<std::string> production_date;
    std::optional<std::string> expiration_date;
};
QUORBEL_RECORD(TraceLot, (lot_id, lot_number, food_name, production_date, expiration_date))

struct SupplierOption {
    std::int64_t id {};
    std::string name;
};
QUORBEL_RECORD(SupplierOption, (id, name))

// Their JSON is read and written by code compiled once, in traceability_records.cpp.
#define QUORBEL_TRACEABILITY_RECORDS                                                                                   \
    TraceLotParams, LotPickQuery, SupplierLotsQuery, TraceSale, TraceNode, TraceLot, SupplierOption
QUORBEL_JSON_COMPILED_ELSEWHERE(QUORBEL_TRACEABILITY_RECORDS)

} // namespace quorbel
