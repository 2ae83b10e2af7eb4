#pragma once

#include "records/record.hpp"
#include "records/list_window.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorbel {

// A recall started from a controlled lot that was not accepted.
struct NewRecallDto {
    // The `quality_control_lots` row.
    std::int64_t qc_lot_id {};
    // Must be the lot of that row.
    std::int64_t lot_id {};
    // "quarantined", "blocked" or "recalled".
    std::string consequence;
    std::string reason;
    std::optional<std::string> notes;
    bool authority_notified {};
};
QUORBEL_RECORD(NewRecallDto, (qc_lot_id, lot_id, consequence, reason, notes, authority_notified))

// A consequence applied to lots the user chose, without a quality control.
struct ApplyConsequenceDto {
    // In the order they are treated; a repeated id is treated again.
    std::vector<std::int64_t> lot_ids;
    std::string consequence;
    std::string reason;
    std::optional<std::string> notes;
    bool authority_notified {};
    // Absent means false.
    std::optional<bool> include_descendants;
};
QUORBEL_RECORD(ApplyConsequenceDto, (lot_ids, consequence, reason, notes, authority_notified, include_descendants))

struct RecallPreviewParams {
    std::int64_t lot_id {};
};
QUORBEL_RECORD(RecallPreviewParams, (lot_id))

struct RecallReopenParams {
    std::int64_t lot_id {};
    std::string reason;
};
QUORBEL_RECORD(RecallReopenParams, (lot_id, reason))

// One lot that a recall of the root would reach.
struct RecallPreviewLot {
    std::int64_t lot_id {};
    std::string lot_number;
    std::string food_name;
    bool is_root {};
    // The fewest derivation steps from the root.
    std::int64_t depth {};
    // The stock balance, of any sign.
    double available {};
    double sold_quantity {};
    // Distinct customers who bought this lot.
    std::int64_t sold_customers {};
};
QUORBEL_RECORD(RecallPreviewLot,
               (lot_id, lot_number, food_name, is_root, depth, available, sold_quantity, sold_customers))

struct RecallPreview {
    std::int64_t root_lot_id {};
    std::string root_lot_number;
    std::string root_food_name;
    // The root's number begins with "S", the mark of a semi-finished lot.
    bool root_is_semi {};
    // The root first, then by depth and lot id.
    std::vector<RecallPreviewLot> lots;
    std::int64_t total_lots {};
    // Distinct customers over all the lots: one who bought two of them counts once.
    std::int64_t total_sold_customers {};
};
QUORBEL_RECORD(RecallPreview,
               (root_lot_id, root_lot_number, root_food_name, root_is_semi, lots, total_lots, total_sold_customers))

struct LotStatus {
    std::int64_t id {};
    std::string code;
    std::optional<std::string> description;
};
QUORBEL_RECORD(LotStatus, (id, code, description))

struct RecallLot {
    std::int64_t lot_id {};
    std::string lot_number;
    std::string food_name;
    // "" when the lot's status is not a known one.
    std::string status_code;
};
QUORBEL_RECORD(RecallLot, (lot_id, lot_number, food_name, status_code))

// A lot with the recall that names it.
struct RecallLotRow {
    std::int64_t recall_id {};
    RecallLot lot;
};
QUORBEL_RECORD(RecallLotRow, (recall_id, lot))

struct Recall {
    std::int64_t id {};
    std::string recall_code;
    std::string recall_type_name;
    std::string opened_at;
    std::optional<std::string> closed_at;
    std::string reason;
    std::int64_t authority_notified {};
    std::optional<std::string> notes;
    // By lot id.
    std::vector<RecallLot> lots;
};
QUORBEL_RECORD(Recall,
               (id, recall_code, recall_type_name, opened_at, closed_at, reason, authority_notified, notes, lots))

// How the recalls are asked for: a window (see list_window.hpp).
struct RecallQuery {
    std::optional<std::int64_t> offset;
    std::optional<std::int64_t> limit;
    std::optional<std::string> search;
};
QUORBEL_RECORD(RecallQuery, (offset, limit, search))

struct RecallWindow : WindowCount {
    std::vector<Recall> rows;
};
QUORBEL_RECORD(RecallWindow, (rows, total))

// A customer who bought lots of a recall, with everything they bought of them.
struct RecallCustomer {
    std::int64_t customer_id {};
    std::string customer_name;
    std::optional<std::string> email;
    std::optional<std::string> phone;
    double quantity {};
};
QUORBEL_RECORD(RecallCustomer, (customer_id, customer_name, email, phone, quantity))

struct DescendantLot {
    std::int64_t lot_id {};
    std::string lot_number;
    std::string food_name;
};
QUORBEL_RECORD(DescendantLot, (lot_id, lot_number, food_name))

struct BlockedLot {
    std::int64_t lot_id {};
    std::string lot_number;
    std::string food_name;
    // "blocked" or "quarantined".
    std::string status_code;
    std::optional<std::string> status_description;
};
QUORBEL_RECORD(BlockedLot, (lot_id, lot_number, food_name, status_code, status_description))

// Their JSON is read and written by code compiled once, in recall_records.cpp.
#define QUORBEL_RECALL_RECORDS                                                                                         \
    NewRecallDto, ApplyConsequenceDto, RecallPreviewParams, RecallReopenParams, RecallPreviewLot, RecallPreview,       \
        LotStatus, RecallLot, RecallLotRow, Recall, RecallQuery, RecallWindow, RecallCustomer, DescendantLot,          \
        BlockedLot
QUORBEL_JSON_COMPILED_ELSEWHERE(QUORBEL_RECALL_RECORDS)

} // namespace quorbel
