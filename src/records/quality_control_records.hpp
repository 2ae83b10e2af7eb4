#pragma once

#include "records/record.hpp"
#include "records/list_window.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorbel {

// One issue of a controlled lot as a client sends it. Saving rewrites a
// lot's issues, so the sent `id` is read and never used.
struct InternalQcIssueDto {
    std::int64_t id {};
    std::int64_t issue_type_id {};
    std::string description;
    // Stored as sent, compared with no other quantity.
    double affected_quantity {};
    std::optional<std::string> corrective_action;
};
QUORBEL_RECORD(InternalQcIssueDto, (id, issue_type_id, description, affected_quantity, corrective_action))

// One controlled lot as a client sends it: `id` 0 (or below) for a new row,
// else the id of a controlled-lot row of the control being saved.
struct InternalQcLotDto {
    std::int64_t id {};
    std::int64_t lot_id {};
    double controlled_quantity {};
    double accepted_quantity {};
    // "accepted", "partially_accepted" or "rejected".
    std::string outcome;
    std::vector<InternalQcIssueDto> issues;
};
QUORBEL_RECORD(InternalQcLotDto, (id, lot_id, controlled_quantity, accepted_quantity, outcome, issues))

// A quality control as a client sends it, to record it (`id` unused) or to
// change a recorded one. A blank protocol number is generated on creation
// and never changed afterwards.
struct InternalQcDto {
    std::int64_t id {};
    std::string protocol_number;
    std::int64_t inspector_user_id {};
    // Stored as sent, unchecked.
    std::string inspection_date;
    std::optional<std::string> notes;
    std::vector<InternalQcLotDto> lots;
};
QUORBEL_RECORD(InternalQcDto, (id, protocol_number, inspector_user_id, inspection_date, notes, lots))

struct QualityControlIssue {
    std::int64_t id {};
    // 0 and "" when the issue names no type, or one that is gone.
    std::int64_t issue_type_id {};
    std::string issue_type_name;
    std::string description;
    double affected_quantity {};
    std::optional<std::string> corrective_action;
};
QUORBEL_RECORD(QualityControlIssue,
               (id, issue_type_id, issue_type_name, description, affected_quantity, corrective_action))

// One controlled lot; `id` is the row a recall starts from.
struct QualityControlLot {
    std::int64_t id {};
    std::int64_t lot_id {};
    std::string lot_number;
    std::string food_name;
    double controlled_quantity {};
    double accepted_quantity {};
    std::string outcome;
    std::vector<QualityControlIssue> issues;
};
QUORBEL_RECORD(QualityControlLot,
               (id, lot_id, lot_number, food_name, controlled_quantity, accepted_quantity, outcome, issues))

// A recorded control with its lots (whose lot and food exist) by row id.
struct QualityControl {
    std::int64_t id {};
    std::string protocol_number;
    std::string inspection_date;
    std::int64_t inspector_user_id {};
    std::string inspector_name;
    std::optional<std::string> notes;
    std::vector<QualityControlLot> lots;
};
QUORBEL_RECORD(QualityControl, (id, protocol_number, inspection_date, inspector_user_id, inspector_name, notes, lots))

// How the quality controls are asked for: a window (see list_window.hpp)
// whose search matches what the list's row shows: a control's protocol,
// date as shown, inspector, number of lots and outcome badge; or, for the
// control choice of a recall (`recallChoice`), its option ("QC-1 del
// 10/03/2026"). `notAccepted` keeps the controls that did not accept one of
// their listed lots, those a recall may start from.
struct QualityControlListQuery {
    std::optional<std::int64_t> offset;
    std::optional<std::int64_t> limit;
    std::optional<std::string> search;
    std::optional<bool> notAccepted;
    std::optional<bool> recallChoice;
};
QUORBEL_RECORD(QualityControlListQuery, (offset, limit, search, notAccepted, recallChoice))

// One window of controls in the list's order; with the count of its matches.
struct QualityControlWindow : WindowCount {
    std::vector<QualityControl> rows;
};
QUORBEL_RECORD(QualityControlWindow, (rows, total))

// Their JSON is read and written by code compiled once, in quality_control_records.cpp.
#define QUORBEL_QUALITY_CONTROL_RECORDS                                                                                \
    InternalQcIssueDto, InternalQcLotDto, InternalQcDto, QualityControlIssue, QualityControlLot, QualityControl,       \
        QualityControlListQuery, QualityControlWindow
QUORBEL_JSON_COMPILED_ELSEWHERE(QUORBEL_QUALITY_CONTROL_RECORDS)

} // namespace quorbel
