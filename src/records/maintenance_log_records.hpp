/*
 * Holds the shapes a maintenance log takes on its way through the program. MaintenanceLogQuery,
 * CreateMaintenanceLog and UpdateMaintenanceLog are read from JSON, while MaintenanceLog and
 * MaintenanceLogWindow are written to it. Each struct is followed by a QUORBEL_RECORD line naming
 * its members, and the list at the end declares that their JSON code is compiled in the .cpp file.
 */
#pragma once

#include "records/record.hpp"
#include "records/list_window.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorbel {

// The equipment, storage unit and performer ids are optional and travel here with readable texts,
// which the create and update records don't carry.
struct MaintenanceLog {
    std::int64_t id {};
    std::optional<std::int64_t> equipment_id;
    std::optional<std::string> equipment_code;
    std::optional<std::string> equipment_name;
    std::optional<std::int64_t> storage_unit_id;
    std::optional<std::string> storage_name;
    std::string maintenance_type;
    std::string description;
    std::optional<std::int64_t> performed_by;
    std::optional<std::string> performed_by_name;
    std::string performed_at;
    std::optional<std::string> scheduled_date;
    std::optional<std::string> next_due_date;
    // Empty means no cost is given, which stays distinct from a cost of 0.0.
    std::optional<double> cost;
    std::optional<std::string> parts_replaced;
    std::optional<std::string> notes;
    std::string created_at;
};
// Repeats the 17 members in declaration order, so a member added to the struct needs adding here
// too.
QUORBEL_RECORD(MaintenanceLog,
               (id, equipment_id, equipment_code, equipment_name, storage_unit_id, storage_name, maintenance_type,
                description, performed_by, performed_by_name, performed_at, scheduled_date, next_due_date, cost,
                parts_replaced, notes, created_at))

// How the logs are asked for: a window (see list_window.hpp).
struct MaintenanceLogQuery {
    std::optional<std::int64_t> offset;
    std::optional<std::int64_t> limit;
    std::optional<std::string> search;
};
QUORBEL_RECORD(MaintenanceLogQuery, (offset, limit, search))

struct MaintenanceLogWindow : WindowCount {
    std::vector<MaintenanceLog> rows;
};
// `total` is not declared in the struct above: it comes from WindowCount.
QUORBEL_RECORD(MaintenanceLogWindow, (rows, total))

struct MaintenanceLogRow {
    MaintenanceLog log;
    // Sits beside the log because MaintenanceLog has no such member, so writing a log alone leaves
    // it out.
    std::int64_t created_by {};
};
QUORBEL_RECORD(MaintenanceLogRow, (log, created_by))

struct CreateMaintenanceLog {
    std::optional<std::int64_t> equipment_id;
    std::optional<std::int64_t> storage_unit_id;
    std::string maintenance_type;
    std::string description;
    std::optional<std::int64_t> performed_by;
    std::string performed_at;
    std::optional<std::string> scheduled_date;
    std::optional<std::string> next_due_date;
    std::optional<double> cost;
    std::optional<std::string> parts_replaced;
    std::optional<std::string> notes;
};
QUORBEL_RECORD(CreateMaintenanceLog,
               (equipment_id, storage_unit_id, maintenance_type, description, performed_by, performed_at,
                scheduled_date, next_due_date, cost, parts_replaced, notes))

struct UpdateMaintenanceLog {
    // The one member CreateMaintenanceLog lacks; 0 until set. An optional below has a single empty
    // state, so this record alone can't tell a field left out from one meant to be cleared.
    std::int64_t id {};
    std::optional<std::int64_t> equipment_id;
    std::optional<std::int64_t> storage_unit_id;
    std::string maintenance_type;
    std::string description;
    std::optional<std::int64_t> performed_by;
    std::string performed_at;
    std::optional<std::string> scheduled_date;
    std::optional<std::string> next_due_date;
    std::optional<double> cost;
    std::optional<std::string> parts_replaced;
    std::optional<std::string> notes;
};
QUORBEL_RECORD(UpdateMaintenanceLog,
               (id, equipment_id, storage_unit_id, maintenance_type, description, performed_by, performed_at,
                scheduled_date, next_due_date, cost, parts_replaced, notes))

// Their JSON is read and written by code compiled once, in maintenance_log_records.cpp.
#define QUORBEL_MAINTENANCE_LOG_RECORDS                                                                                \
    MaintenanceLog, MaintenanceLogQuery, MaintenanceLogWindow, MaintenanceLogRow, CreateMaintenanceLog,                \
        UpdateMaintenanceLog
QUORBEL_JSON_COMPILED_ELSEWHERE(QUORBEL_MAINTENANCE_LOG_RECORDS)

} // namespace quorbel
