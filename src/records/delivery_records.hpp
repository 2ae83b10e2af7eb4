#pragma once

#include "records/food_records.hpp"
#include "records/record.hpp"
#include "records/list_window.hpp"

#include <boost/describe/enum.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorbel {

// The control outcome of one delivered line, stored as its code.
enum class LotOutcome {
    accepted,
    partially_accepted,
    rejected,
};
BOOST_DESCRIBE_ENUM(LotOutcome, accepted, partially_accepted, rejected)

// The supplier's delivery note. `id` names the stored document when a
// delivery is edited; receiving ignores it.
struct DeliveryDocumentDto {
    std::int64_t id {};
    std::string document_number;
    std::string document_date;
    std::int64_t sender_id {};
    // The page sends 0 for no carrier, and 0 is stored as 0.
    std::optional<std::int64_t> carrier_id;
    std::string received_date;
    std::optional<std::string> notes;
};
QUORBEL_RECORD(DeliveryDocumentDto, (id, document_number, document_date, sender_id, carrier_id, received_date, notes))

// The receiving control of a delivery. Its `id` is never read: an edit finds
// the control through the document.
struct DeliveryControlDto {
    std::int64_t id {};
    std::string protocol_number;
    std::int64_t inspector_user_id {};
    std::string inspection_date;
    std::optional<std::string> notes;
};
QUORBEL_RECORD(DeliveryControlDto, (id, protocol_number, inspector_user_id, inspection_date, notes))

// A problem found on a line; receiving uses only a line's first one.
struct DeliveryControlIssueDto {
    std::int64_t id {};
    std::optional<std::int64_t> issue_type_id;
    std::string description;
    std::optional<double> affected_quantity;
    std::optional<std::string> corrective_action;
};
QUORBEL_RECORD(DeliveryControlIssueDto, (id, issue_type_id, description, affected_quantity, corrective_action))

// One delivered line: one received lot with its control result.
struct LotDto {
    // 0 for a new line; the stored lot of the line when a delivery is edited.
    std::int64_t lot_id {};
    // With an id above 0 it names a stored food, which stays as it is.
    FoodDto food;
    std::int64_t supplier_id {};
    std::string lot_number;
    std::optional<std::string> production_date;
    std::optional<std::string> expiration_date;
    double received_quantity {};
    double controlled_quantity {};
    // What enters stock; in the list, what this delivery brought into stock.
    double accepted_quantity {};
    std::int64_t unit_of_measure_id {};
    std::optional<double> temp_detected;
    std::optional<double> temp_expected_min;
    std::optional<double> temp_expected_max;
    LotOutcome outcome {};
    std::optional<std::string> notes;
    std::vector<DeliveryControlIssueDto> issues;
    // The lot's status code, filled in the list only.
    std::optional<std::string> status_code;
};
QUORBEL_RECORD(LotDto,
               (lot_id, food, supplier_id, lot_number, production_date, expiration_date, received_quantity,
                controlled_quantity, accepted_quantity, unit_of_measure_id, temp_detected, temp_expected_min,
                temp_expected_max, outcome, notes, issues, status_code))

// One delivery as receiving takes it in and lists it.
struct DeliveryDto {
    DeliveryDocumentDto document;
    DeliveryControlDto control;
    std::vector<LotDto> items;
};
QUORBEL_RECORD(DeliveryDto, (document, control, items))

// How the received deliveries are asked for: a window (see
// list_window.hpp) with the filters of the receiving lists. Dates are days
// (YYYY-MM-DD) of the delivery's control.
struct DeliveryListQuery {
    std::optional<std::int64_t> offset;
    std::optional<std::int64_t> limit;
    std::optional<std::string> search;
    std::optional<std::string> dateFrom;
    std::optional<std::string> dateTo;
    // "compliant": no line partially accepted or rejected; "not_compliant":
    // at least one; anything else: both.
    std::optional<std::string> compliance;
    // Only deliveries that brought some stock in.
    std::optional<bool> inStock;
    // The register of controls asks: the search looks at the fields it
    // names, not at what the delivery list's rows show.
    std::optional<bool> controlsRegister;
};
QUORBEL_RECORD(DeliveryListQuery, (offset, limit, search, dateFrom, dateTo, compliance, inStock, controlsRegister))

// One window of received deliveries, latest received first, with the count
// of the deliveries that match the search and filters.
struct DeliveryWindow : WindowCount {
    std::vector<DeliveryDto> rows;
};
QUORBEL_RECORD(DeliveryWindow, (rows, total))

// One stored delivery document, without its lines.
struct DeliveryDocument {
    std::int64_t id {};
    std::string document_number;
    std::string document_date;
    std::int64_t sender_id {};
    std::optional<std::int64_t> carrier_id;
    std::string received_date;
    std::optional<std::string> notes;
    std::string created_at;
};
QUORBEL_RECORD(DeliveryDocument,
               (id, document_number, document_date, sender_id, carrier_id, received_date, notes, created_at))

// One row of `delivery_controls`.
struct DeliveryControl {
    std::int64_t id {};
    std::int64_t delivery_document_id {};
    std::string protocol_number;
    std::int64_t inspector_user_id {};
    std::string inspection_date;
    std::optional<std::string> notes;
    std::string created_at;
};
QUORBEL_RECORD(DeliveryControl,
               (id, delivery_document_id, protocol_number, inspector_user_id, inspection_date, notes, created_at))

// The values of one `delivery_control_issues` row: the control result of a
// line, with its first issue when that names an issue type.
struct NewDeliveryControlIssue {
    std::int64_t delivery_control_id {};
    // None for a line refused whole.
    std::optional<std::int64_t> lot_id;
    std::optional<std::int64_t> issue_category_id;
    std::optional<std::int64_t> issue_type_id;
    double controlled_quantity {};
    double accepted_quantity {};
    double rejected_quantity {};
    std::string outcome;
    std::optional<std::string> description;
    std::optional<std::string> corrective_action;
};

// One row of the delivery list's main read: a delivered line with its
// document, lot, food, the delivery's first control and the line's control
// result.
struct DeliveryRow {
    std::int64_t delivery_id {};
    std::string document_number;
    std::string document_date;
    std::int64_t sender_id {};
    std::int64_t carrier_id {};
    std::string received_date;
    std::optional<std::string> delivery_notes;
    double received_quantity {};
    std::int64_t lot_id {};
    std::int64_t supplier_id {};
    std::string lot_number;
    std::optional<std::string> production_date;
    std::string expiration_date;
    std::int64_t unit_of_measure_id {};
    std::optional<double> temp_detected;
    std::optional<double> temp_expected_min;
    std::optional<double> temp_expected_max;
    std::optional<std::string> lot_notes;
    FoodDto food;
    std::int64_t delivery_control_id {};
    std::string protocol_number;
    std::int64_t inspector_user_id {};
    std::string inspection_date;
    std::optional<std::string> delivery_control_notes;
    double controlled_quantity {};
    std::string outcome;
    // What this delivery brought into stock for the lot; none without movement.
    std::optional<double> inventory_quantity;
    std::optional<std::string> status_code;
};
QUORBEL_RECORD(DeliveryRow,
               (delivery_id, document_number, document_date, sender_id, carrier_id, received_date, delivery_notes,
                received_quantity, lot_id, supplier_id, lot_number, production_date, expiration_date,
                unit_of_measure_id, temp_detected, temp_expected_min, temp_expected_max, lot_notes, food,
                delivery_control_id, protocol_number, inspector_user_id, inspection_date, delivery_control_notes,
                controlled_quantity, outcome, inventory_quantity, status_code))

// One control issue with an issue type, keyed by its control and lot.
struct ControlIssueRow {
    std::int64_t delivery_control_id {};
    std::int64_t lot_id {};
    DeliveryControlIssueDto issue;
};
QUORBEL_RECORD(ControlIssueRow, (delivery_control_id, lot_id, issue))

// Their JSON is read and written by code compiled once, in delivery_records.cpp.
#define QUORBEL_DELIVERY_RECORDS                                                                                       \
    DeliveryDocumentDto, DeliveryControlDto, DeliveryControlIssueDto, LotDto, DeliveryDto, DeliveryListQuery,          \
        DeliveryWindow, DeliveryDocument, DeliveryControl, DeliveryRow, ControlIssueRow
QUORBEL_JSON_COMPILED_ELSEWHERE(QUORBEL_DELIVERY_RECORDS)

} // namespace quorbel
