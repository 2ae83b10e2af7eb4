/*
 * Holds the shapes of a maintenance plan: MaintenancePlan goes out as JSON, CreateMaintenancePlan
 * and UpdateMaintenancePlan come in, and MaintenancePlanRow pairs a plan with its created_by. The
 * QUORBEL_RECORD line under a struct lists its members and has to change along with them.
 */
#pragma once

#include "records/record.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace quorbel {

struct MaintenancePlan {
    std::int64_t id {};
    std::optional<std::int64_t> equipment_id;
    std::optional<std::string> equipment_code;
    std::optional<std::string> equipment_name;
    std::optional<std::int64_t> storage_unit_id;
    std::optional<std::string> storage_name;
    std::string maintenance_type;
    // A signed count that starts at 0, so the type itself doesn't rule out zero or negative
    // values.
    std::int64_t interval_days {};
    std::optional<std::string> description;
    std::optional<std::int64_t> responsible_user_id;
    std::optional<std::string> responsible_name;
    std::optional<std::string> notes;
    // An integer rather than a bool; a default-built plan holds 0 here.
    std::int64_t active {};
    std::string created_at;
};
QUORBEL_RECORD(MaintenancePlan,
               (id, equipment_id, equipment_code, equipment_name, storage_unit_id, storage_name, maintenance_type,
                interval_days, description, responsible_user_id, responsible_name, notes, active, created_at))

struct MaintenancePlanRow {
    MaintenancePlan plan;
    // Not a member of MaintenancePlan, so writing the plan alone leaves it out.
    std::int64_t created_by {};
};
QUORBEL_RECORD(MaintenancePlanRow, (plan, created_by))

struct CreateMaintenancePlan {
    // There is no `active` among these members: a create request can't choose it, while an update
    // carries it.
    std::optional<std::int64_t> equipment_id;
    std::optional<std::int64_t> storage_unit_id;
    std::string maintenance_type;
    std::int64_t interval_days {};
    std::optional<std::string> description;
    std::optional<std::int64_t> responsible_user_id;
    std::optional<std::string> notes;
};
QUORBEL_RECORD(CreateMaintenancePlan,
               (equipment_id, storage_unit_id, maintenance_type, interval_days, description, responsible_user_id,
                notes))

struct UpdateMaintenancePlan {
    std::int64_t id {};
    std::optional<std::int64_t> equipment_id;
    std::optional<std::int64_t> storage_unit_id;
    std::string maintenance_type;
    std::int64_t interval_days {};
    std::optional<std::string> description;
    std::optional<std::int64_t> responsible_user_id;
    std::optional<std::string> notes;
    // Not optional and 0 until set, so an update record has no way to say that the value should
    // stay as it is.
    std::int64_t active {};
};
QUORBEL_RECORD(UpdateMaintenancePlan,
               (id, equipment_id, storage_unit_id, maintenance_type, interval_days, description, responsible_user_id,
                notes, active))

// Their JSON is read and written by code compiled once, in maintenance_plan_records.cpp.
#define QUORBEL_MAINTENANCE_PLAN_RECORDS                                                                               \
    MaintenancePlan, MaintenancePlanRow, CreateMaintenancePlan, UpdateMaintenancePlan
QUORBEL_JSON_COMPILED_ELSEWHERE(QUORBEL_MAINTENANCE_PLAN_RECORDS)

} // namespace quorbel
