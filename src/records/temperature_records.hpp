#pragma once

#include "records/record.hpp"
#include "records/list_window.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorbel {

// A reading as a client sends it; `id` 0 asks for a new reading.
struct TemperatureLogFromFE {
    std::int64_t id {};
    std::int64_t storage_unit_id {};
    std::int64_t recorded_by_user_id {};
    std::string recorded_at;
    double temperature {};
    std::optional<std::string> notes;
};
QUORBEL_RECORD(TemperatureLogFromFE, (id, storage_unit_id, recorded_by_user_id, recorded_at, temperature, notes))

struct TemperatureLogRow {
    std::int64_t id {};
    std::int64_t storage_unit_id {};
    std::int64_t recorded_by_user_id {};
    std::string recorded_at;
    double temperature {};
    std::optional<std::string> notes;
};
QUORBEL_RECORD(TemperatureLogRow, (id, storage_unit_id, recorded_by_user_id, recorded_at, temperature, notes))

// One reading with its unit's range and its recorder's name; "?" stands for a
// unit, type or recorder that is gone.
struct TemperatureLog {
    std::int64_t id {};
    std::int64_t storage_unit_id {};
    std::string storage_code;
    std::string storage_name;
    std::string storage_type;
    std::optional<double> storage_min_temperature;
    std::optional<double> storage_max_temperature;
    std::int64_t recorded_by_user_id {};
    std::string recorded_by_user_name;
    std::string recorded_at;
    double temperature {};
    std::optional<std::string> notes;
};
QUORBEL_RECORD(TemperatureLog,
               (id, storage_unit_id, storage_code, storage_name, storage_type, storage_min_temperature,
                storage_max_temperature, recorded_by_user_id, recorded_by_user_name, recorded_at, temperature, notes))

// How the readings are asked for: a window (see list_window.hpp).
struct TemperatureLogQuery {
    std::optional<std::int64_t> offset;
    std::optional<std::int64_t> limit;
    std::optional<std::string> search;
};
QUORBEL_RECORD(TemperatureLogQuery, (offset, limit, search))

struct TemperatureLogWindow : WindowCount {
    std::vector<TemperatureLog> rows;
};
QUORBEL_RECORD(TemperatureLogWindow, (rows, total))

// One move of a placement's stock (or part of it) to another unit.
struct TemperatureIncidentTransferDto {
    std::int64_t lot_storage_id {};
    double quantity {};
    std::int64_t to_device {};
};
QUORBEL_RECORD(TemperatureIncidentTransferDto, (lot_storage_id, quantity, to_device))

// One placement whose whole stock is thrown away.
struct TemperatureIncidentWasteDto {
    std::int64_t lot_storage_id {};
};
QUORBEL_RECORD(TemperatureIncidentWasteDto, (lot_storage_id))

struct TemperatureIncidentDto {
    // How the page classified the report; logged, never stored.
    std::int32_t reporting_type {};
    std::string date;
    std::int64_t operator_id {};
    std::int64_t origin_storage_id {};
    double detected_temperature {};
    std::string corrective_actions;
    std::optional<std::string> note;
    std::vector<TemperatureIncidentTransferDto> transfers;
    std::vector<TemperatureIncidentWasteDto> wastes;
};
QUORBEL_RECORD(TemperatureIncidentDto,
               (reporting_type, date, operator_id, origin_storage_id, detected_temperature, corrective_actions, note,
                transfers, wastes))

struct UpdateTemperatureIncidentDto {
    std::int64_t id {};
    double detected_temperature {};
    std::string corrective_action;
    std::optional<std::string> note;
};
QUORBEL_RECORD(UpdateTemperatureIncidentDto, (id, detected_temperature, corrective_action, note))

// The stored incident row.
struct TemperatureIncidentRecord {
    std::int64_t id {};
    std::int64_t storage_unit_id {};
    std::string detected_at;
    std::optional<std::string> resolved_at;
    double detected_temperature {};
    std::string description;
    std::optional<std::string> corrective_action;
    std::optional<std::int64_t> responsible_user_id;
    std::string created_at;
};
QUORBEL_RECORD(TemperatureIncidentRecord,
               (id, storage_unit_id, detected_at, resolved_at, detected_temperature, description, corrective_action,
                responsible_user_id, created_at))

struct NewTemperatureIncident {
    std::int64_t storage_unit_id {};
    std::string detected_at;
    std::string resolved_at;
    double detected_temperature {};
    std::string description;
    std::string corrective_action;
    std::int64_t responsible_user_id {};
};

// One lot an incident affected, as recorded with the incident.
struct TemperatureIncidentLotRow {
    std::int64_t incident_id {};
    std::int64_t lot_id {};
    std::string evaluation_result;
};
QUORBEL_RECORD(TemperatureIncidentLotRow, (incident_id, lot_id, evaluation_result))

// One placement an incident touched, or one destination of a moved one.
struct IncidentLotDetail {
    std::int64_t lot_id {};
    std::string lot_number;
    std::string food_name;
    std::string action;
    double quantity {};
    std::string unit_symbol;
    std::string from_storage_name;
    std::string from_storage_code;
    std::optional<std::string> to_storage_name;
    std::optional<std::string> to_storage_code;
};
QUORBEL_RECORD(IncidentLotDetail,
               (lot_id, lot_number, food_name, action, quantity, unit_symbol, from_storage_name, from_storage_code,
                to_storage_name, to_storage_code))

struct TemperatureIncident {
    std::int64_t id {};
    std::string detected_at;
    std::optional<std::string> resolved_at;
    std::int64_t origin_storage_id {};
    std::string origin_storage_code;
    std::string origin_storage_name;
    double detected_temperature {};
    std::string description;
    std::optional<std::string> corrective_action;
    std::string operator_name;
    std::int32_t lots_count {};
    std::int32_t transfers_count {};
    std::int32_t wastes_count {};
    std::vector<IncidentLotDetail> lot_details;
};
QUORBEL_RECORD(TemperatureIncident,
               (id, detected_at, resolved_at, origin_storage_id, origin_storage_code, origin_storage_name,
                detected_temperature, description, corrective_action, operator_name, lots_count, transfers_count,
                wastes_count, lot_details))

// How the incidents are asked for: a window (see list_window.hpp).
struct TemperatureIncidentQuery {
    std::optional<std::int64_t> offset;
    std::optional<std::int64_t> limit;
    std::optional<std::string> search;
};
QUORBEL_RECORD(TemperatureIncidentQuery, (offset, limit, search))

struct TemperatureIncidentWindow : WindowCount {
    std::vector<TemperatureIncident> rows;
};
QUORBEL_RECORD(TemperatureIncidentWindow, (rows, total))

// One row of the incident list query: the incident with one touched
// placement (lot fields empty and `lot_id` 0 when it touched none).
struct TemperatureIncidentListRow {
    TemperatureIncident incident;
    std::string operator_first_name;
    std::string operator_last_name;
    IncidentLotDetail detail;
};

// Their JSON is read and written by code compiled once, in temperature_records.cpp.
#define QUORBEL_TEMPERATURE_RECORDS                                                                                    \
    TemperatureLogFromFE, TemperatureLogRow, TemperatureLog, TemperatureLogQuery, TemperatureLogWindow,                \
        TemperatureIncidentTransferDto, TemperatureIncidentWasteDto, TemperatureIncidentDto,                           \
        UpdateTemperatureIncidentDto, TemperatureIncidentRecord, TemperatureIncidentLotRow, IncidentLotDetail,         \
        TemperatureIncident, TemperatureIncidentQuery, TemperatureIncidentWindow
QUORBEL_JSON_COMPILED_ELSEWHERE(QUORBEL_TEMPERATURE_RECORDS)

} // namespace quorbel
